#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <tl/expected.hpp>

class QNetworkAccessManager;

namespace qm {

// The newest version the update feed offers, and where its download page is. `page` is empty
// unless the feed gave an https:// address.
struct FeedEntry {
    QString version;
    QUrl page;
    bool operator==(const FeedEntry&) const = default;
};

struct UpdateFeedLimits {
    qint64 maxBytes = 64 * 1024;
    int timeoutMilliseconds = 10'000;
    // Trusted besides the system's certificate authorities (tests' own CA).
    QList<QSslCertificate> extraCaCertificates;
};

// Decodes a feed body: exactly a JSON object with a dotted-number "version" and a "url" text.
// The error is the operator's words.
tl::expected<FeedEntry, QString> parseUpdateFeed(const QByteArray& body);

// Compares dotted version numbers ("1.10" > "1.9"); missing parts count as 0. Both must be
// valid, as `parseUpdateFeed` checks.
int compareVersions(const QString& a, const QString& b);

// Fetches the feed over verified TLS, at most `limits.maxBytes`, within the time limit; calls
// `done` once on the main thread. Only https:// addresses are fetched.
void fetchUpdateFeed(QNetworkAccessManager& network, const QUrl& feed,
                     const UpdateFeedLimits& limits,
                     std::function<void(tl::expected<FeedEntry, QString>)> done);

}  // namespace qm
