/*
 * Fetches the update feed, checks it and compares version numbers. fetchUpdateFeed gathers the
 * reply in a shared buffer, stops it once it passes limits.maxBytes, and on finished either
 * reports the first failure that applies or hands the body to parseUpdateFeed. The outcome reaches
 * the caller through done, with failures as readable sentences.
 */
#include "platform/update/UpdateFeed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <memory>

namespace qm {
namespace {

const QRegularExpression& versionPattern() {
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,9}(\\.\\d{1,9}){0,3}$"));
    return pattern;
}

QString malformed() {
    return QStringLiteral("the feed is not a JSON object with a version and a url.");
}

}  // namespace

tl::expected<FeedEntry, QString> parseUpdateFeed(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return tl::unexpected(malformed());
    const QJsonObject object = document.object();
    const QJsonValue version = object.value("version"), url = object.value("url");
    if (!version.isString() || !url.isString() ||
        !versionPattern().match(version.toString()).hasMatch())
        return tl::unexpected(malformed());
    const QUrl page(url.toString(), QUrl::StrictMode);
    // A url that is not https with a host does not reject the feed: the entry keeps its version
    // and carries an empty QUrl, which callers must expect.
    const bool secure = page.isValid() && page.scheme() == "https" && !page.host().isEmpty();
    return FeedEntry{version.toString(), secure ? page : QUrl()};
}

// Compares number by number, not as text, and takes a missing part as 0: 1.10 comes after 1.9, and
// 1.2 equals 1.2.0. The result is -1, 0 or 1.
int compareVersions(const QString& a, const QString& b) {
    const QStringList left = a.split('.'), right = b.split('.');
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qlonglong x = i < left.size() ? left[i].toLongLong() : 0;
        const qlonglong y = i < right.size() ? right[i].toLongLong() : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

void fetchUpdateFeed(QNetworkAccessManager& network, const QUrl& feed,
                     const UpdateFeedLimits& limits,
                     std::function<void(tl::expected<FeedEntry, QString>)> done) {
    QNetworkRequest request(feed);
    request.setTransferTimeout(limits.timeoutMilliseconds);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(limits.extraCaCertificates);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);

    QNetworkReply* reply = network.get(request);
    auto body = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, tooLarge, limits] {
        // Reads at most one byte past the limit, enough to prove the excess: with maxBytes at
        // 65536, byte 65537 ends the download.
        body->append(reply->read(limits.maxBytes + 1 - body->size()));
        if (body->size() > limits.maxBytes) {
            *tooLarge = true;
            // abort emits finished at once, so tooLarge must be set before it.
            reply->abort();
        }
    });
    QObject::connect(
        reply, &QNetworkReply::finished, reply,
        [reply, body, tooLarge, limits, done = std::move(done)] {
            // Deletion is deferred because this runs inside the reply's own signal.
            reply->deleteLater();
            // Tested first because abort also leaves OperationCanceledError, which would otherwise
            // be reported as a timeout.
            if (*tooLarge)
                return done(tl::unexpected(
                    QStringLiteral("the feed is larger than %1 KiB.").arg(limits.maxBytes / 1024)));
            if (reply->error() == QNetworkReply::OperationCanceledError ||
                reply->error() == QNetworkReply::TimeoutError)
                return done(tl::unexpected(QStringLiteral("the server did not answer within %1 s.")
                                               .arg(limits.timeoutMilliseconds / 1000.0)));
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // The HTTP status is reported ahead of Qt's own error text. Status 0 means that there
            // was none, and the next check decides.
            if (status != 0 && status != 200)
                return done(
                    tl::unexpected(QStringLiteral("the server answered HTTP %1.").arg(status)));
            if (reply->error() != QNetworkReply::NoError)
                return done(tl::unexpected(reply->errorString() + '.'));
            // Bytes not yet read by the readyRead handler are taken under the same limit.
            body->append(reply->readAll().left(limits.maxBytes + 1 - body->size()));
            if (body->size() > limits.maxBytes)
                return done(tl::unexpected(
                    QStringLiteral("the feed is larger than %1 KiB.").arg(limits.maxBytes / 1024)));
            done(parseUpdateFeed(*body));
        });
}

}  // namespace qm
