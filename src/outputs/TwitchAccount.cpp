/*
 * Keeps the state of one Twitch account and talks to the Helix API for it. Requests pass through
 * helix(), which takes the token from storedToken(), sends it with the client ID and turns the
 * reply into a body or a TwitchError. refreshAccount() fills in the user and channel, and the
 * identifier it finds is what updateStreamInfo() and fetchStreamKey() need before they can ask for
 * anything. A 401 answer to any request signs the account out. The setters emit their signals as
 * the state changes, and the optional done callbacks run after it is updated.
 */
#include "outputs/TwitchAccount.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrlQuery>

#include "base/Log.h"
#include "base/Settings.h"
#include "platform/keychain/Keychain.h"

namespace qm {
namespace {

constexpr int kTransferTimeoutMs = 60'000;

// Header values never carry a line break, whatever was pasted.
QByteArray headerValue(const QString& text) {
    QString value = text;
    value.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return value.toUtf8();
}

}  // namespace

// Narrows the half-open range [first, end) from both sides; a text of blanks only ends with first
// == end and gives an empty string.
QString trimSpacesAndTabs(const QString& text) {
    qsizetype first = 0, end = text.size();
    auto blank = [&](qsizetype i) {
        return text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t');
    };
    while (first < end && blank(first)) ++first;
    while (end > first && blank(end - 1)) --end;
    return text.mid(first, end - first);
}

namespace {

// A missing key, a null and a number all give nullopt; an empty string is still a value.
std::optional<QString> stringMember(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

}  // namespace

TwitchAccount::TwitchAccount(Settings& settings, Keychain& keychain, MainQueue& mainQueue,
                             TwitchEndpoints endpoints, BrowserOpener openBrowser, QObject* parent)
    : QObject(parent),
      settings_(settings),
      keychain_(keychain),
      mainQueue_(mainQueue),
      endpoints_(std::move(endpoints)),
      openBrowser_(openBrowser ? std::move(openBrowser) : BrowserOpener([](const QUrl& url) {
          return QDesktopServices::openUrl(url);
      })) {
    network_.setTransferTimeout(kTransferTimeoutMs);
    // A redirect is not followed, so the bearer token is not sent on to another address; helix()
    // reports the 3xx status as an HTTP error.
    network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    clientID_ = QString::fromStdString(settings_.stringValue(kClientIDKey).value_or(""));
    if (storedToken()) {
        // Refreshing is left to the main queue instead of being run inside the constructor.
        mainQueue_.post(lifetime_.guard([this] { refreshAccount(); }));
    } else if (!token_) {
        // An empty outer optional means the keychain could not be read, as opposed to holding no
        // token. The flag is set only after storedToken() has run, so the first successful read
        // later on starts the refresh.
        refreshWhenRead_ = true;
    }
}

TwitchAccount::~TwitchAccount() {
    lifetime_.end();
    // Zero stands for no pending timeout.
    if (signInTimeout_) mainQueue_.cancel(signInTimeout_);
}

// Unlike the setters below, this one stores and signals even when the value is unchanged.
void TwitchAccount::setClientID(const QString& clientID) {
    clientID_ = clientID;
    settings_.setString(kClientIDKey, clientID.toStdString());
    settings_.sync();
    emit clientIDChanged();
}

// The equality check here and in the setters below means that a signal marks a real change.
void TwitchAccount::setStreamTitle(const QString& title) {
    if (title == streamTitle_) return;
    streamTitle_ = title;
    emit streamTitleChanged();
}

void TwitchAccount::setCategoryName(const QString& name) {
    if (name == categoryName_) return;
    categoryName_ = name;
    emit categoryNameChanged();
}

void TwitchAccount::setUsername(std::optional<QString> value) {
    if (value == username_) return;
    username_ = std::move(value);
    emit usernameChanged();
}

void TwitchAccount::setBroadcasterID(std::optional<QString> value) {
    if (value == broadcasterID_) return;
    broadcasterID_ = std::move(value);
    emit broadcasterIDChanged();
}

void TwitchAccount::setLastError(std::optional<QString> value) {
    if (value == lastError_) return;
    lastError_ = std::move(value);
    emit lastErrorChanged();
}

void TwitchAccount::setBusy(bool value) {
    if (value == busy_) return;
    busy_ = value;
    emit busyChanged();
}

QString TwitchAccount::redirectURI() const {
    return QStringLiteral("http://localhost:%1/auth/twitch").arg(endpoints_.redirectPort);
}

// token_ has two layers: the outer one is empty until a read succeeds, the inner one is empty when
// the keychain has no token. Once the outer layer is set, the keychain is not read again.
std::optional<QString> TwitchAccount::storedToken() {
    if (!token_) {
        const auto read = keychain_.read(kTokenService, kTokenAccount);
        if (!read) {
            // A locked or absent secret store: not "no token", so asked again at the next use.
            qCWarning(lcOutputs) << "Cannot read the Twitch token from the keychain:"
                                 << read.error().message.c_str();
            return std::nullopt;
        }
        token_ = *read ? std::optional<QString>(QString::fromStdString(**read)) : std::nullopt;
        // std::exchange clears the flag with the first successful read, so the delayed refresh is
        // posted at most once, and only if there is a token.
        if (std::exchange(refreshWhenRead_, false) && *token_) {
            mainQueue_.post(lifetime_.guard([this] { refreshAccount(); }));
        }
    }
    return *token_;
}

// Setting token_ also marks the keychain as read: after saving nullopt, storedToken() answers "no
// token" from memory.
void TwitchAccount::saveToken(const std::optional<QString>& token) {
    keychain_.remove(kTokenService, kTokenAccount);
    if (token) keychain_.save(kTokenService, kTokenAccount, token->toStdString());
    token_ = token;
}

// Title and category stay, so what the operator typed survives an expired token;
// disconnectAccount() clears them as well.
void TwitchAccount::signedOut() {
    saveToken(std::nullopt);
    setUsername(std::nullopt);
    setBroadcasterID(std::nullopt);
}

void TwitchAccount::disconnectAccount() {
    signedOut();
    setStreamTitle({});
    setCategoryName({});
}

// One entry that is not an object rejects the whole answer: [{"id": "1"}, 5] gives nullopt, as
// does an empty list.
std::optional<QJsonObject> TwitchAccount::firstDataObject(const QByteArray& answer) {
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    if (!document.isObject()) return std::nullopt;
    const QJsonValue data = document.object().value(QLatin1String("data"));
    if (!data.isArray()) return std::nullopt;
    const QJsonArray items = data.toArray();
    for (const QJsonValue& item : items)
        if (!item.isObject()) return std::nullopt;
    if (items.isEmpty()) return std::nullopt;
    return items.first().toObject();
}

// Without a token, done runs before this call returns; otherwise it runs later, from the reply's
// finished signal. Callers must cope with both.
void TwitchAccount::helix(const QString& path, const QByteArray& method, const Query& query,
                          const std::optional<QJsonObject>& body,
                          std::function<void(HelixResult)> done) {
    const auto token = storedToken();
    if (!token) {
        done(tl::unexpected(TwitchError::notConnected()));
        return;
    }
    // The default base path ends in a slash, so "users" resolves to helix/users. A path with a
    // leading slash would replace the helix part.
    QUrl url = endpoints_.helix.resolved(QUrl(path));
    if (!query.isEmpty()) {
        QUrlQuery items;
        for (const auto& [name, value] : query) items.addQueryItem(name, value);
        url.setQuery(items);
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setRawHeader("Authorization", "Bearer " + headerValue(*token));
    request.setRawHeader("Client-Id", headerValue(clientID_));
    if (!endpoints_.caCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Added to the default authorities, not put in their place.
        tls.addCaCertificates(endpoints_.caCertificates);
        request.setSslConfiguration(tls);
    }
    QByteArray payload;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
        payload = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    QNetworkReply* reply = network_.sendCustomRequest(request, method, payload);
    // With this as the context object, Qt drops the connection when the account is destroyed. The
    // reply is freed through deleteLater because it is still emitting the signal.
    connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(done)] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Judged by the status when there is one: Qt flags 4xx and 5xx as errors too.
        if (!status.isValid()) {
            done(tl::unexpected(TwitchError::transportFailure(reply->errorString())));
            return;
        }
        const int code = status.toInt();
        if (code == 401) {
            // Signing out comes before done, so the callback already sees the account without a
            // username or broadcaster identifier.
            signedOut();
            done(tl::unexpected(TwitchError::expired()));
        } else if (code >= 200 && code <= 299) {
            done(reply->readAll());
        } else {
            done(tl::unexpected(TwitchError::http(code)));
        }
    });
}

void TwitchAccount::refreshAccount(std::function<void()> done) {
    // Shared ending of both requests: the error is set, or cleared by nullopt, and busy is reset
    // before done runs, so the caller sees the final state.
    auto finish = [this, done](std::optional<QString> error) {
        setLastError(std::move(error));
        setBusy(false);
        if (done) done();
    };
    setBusy(true);
    helix("users", "GET", {}, std::nullopt, [this, done, finish](HelixResult users) {
        if (!users) return finish(users.error().description());
        const auto user = firstDataObject(*users);
        // An answer without a usable user ends the refresh but leaves lastError_, the username and
        // the identifier as they were.
        if (!user) {
            setBusy(false);
            if (done) done();
            return;
        }
        setUsername(stringMember(*user, "login"));
        setBroadcasterID(stringMember(*user, "id"));
        // The channel is looked up by this identifier, so without one the refresh ends here with
        // no error.
        if (!broadcasterID_) return finish(std::nullopt);
        helix("channels", "GET", {{"broadcaster_id", *broadcasterID_}}, std::nullopt,
              [this, finish](HelixResult channels) {
                  if (!channels) return finish(channels.error().description());
                  if (const auto channel = firstDataObject(*channels)) {
                      setStreamTitle(stringMember(*channel, "title").value_or(QString()));
                      setCategoryName(stringMember(*channel, "game_name").value_or(QString()));
                  }
                  finish(std::nullopt);
              });
    });
}

void TwitchAccount::updateStreamInfo(std::function<void()> done) {
    if (!broadcasterID_) {
        if (done) done();
        return;
    }
    // A copy is kept because broadcasterID_ can be reset while the category search is under way.
    const QString id = *broadcasterID_;
    setBusy(true);
    QJsonObject body{{"title", streamTitle_}};
    const QString category = trimSpacesAndTabs(categoryName_);
    // With a blank category only the title is sent, and the body has no game_id.
    if (category.isEmpty()) return sendStreamInfo(id, body, std::move(done));

    helix("search/categories", "GET", {{"query", category}}, std::nullopt,
          [this, id, body, category, done](HelixResult answer) mutable {
              if (!answer) {
                  setLastError(answer.error().description());
                  setBusy(false);
                  if (done) done();
                  return;
              }
              const QJsonDocument document = QJsonDocument::fromJson(*answer);
              const QJsonArray results = document.object().value(QLatin1String("data")).toArray();
              // Starts as false for an empty list, so results.first() below is reached only when
              // there is an entry.
              bool allObjects = !results.isEmpty();
              for (const QJsonValue& result : results) allObjects = allObjects && result.isObject();
              if (document.isObject() && allObjects) {
                  // The first result is the fallback, and a name equal but for case beats it: for
                  // "chess", the results "Chess Ultra" and "Chess" pick the second.
                  QJsonObject picked = results.first().toObject();
                  for (const QJsonValue& result : results) {
                      const auto name = stringMember(result.toObject(), "name");
                      if (name && name->toLower() == category.toLower()) {
                          picked = result.toObject();
                          break;
                      }
                  }
                  if (const auto gameID = stringMember(picked, "id")) {
                      body.insert(QStringLiteral("game_id"), *gameID);
                      // The operator's text is replaced by the name of the category actually
                      // picked.
                      setCategoryName(stringMember(picked, "name").value_or(category));
                  }
              }
              // Also reached when the search finds nothing usable; the title is then sent without
              // a game_id.
              sendStreamInfo(id, body, std::move(done));
          });
}

void TwitchAccount::sendStreamInfo(const QString& broadcasterID, const QJsonObject& body,
                                   std::function<void()> done) {
    helix("channels", "PATCH", {{"broadcaster_id", broadcasterID}}, body,
          [this, done = std::move(done)](HelixResult answer) {
              // A successful update clears an earlier error too.
              setLastError(answer ? std::nullopt : std::optional(answer.error().description()));
              setBusy(false);
              if (done) done();
          });
}

// Leaves busy_ alone, and success does not clear lastError_. A nullopt can mean no broadcaster
// identifier, a failed request or an answer without a key; only the failed request sets
// lastError_.
void TwitchAccount::fetchStreamKey(std::function<void(std::optional<QString>)> done) {
    if (!broadcasterID_) return done(std::nullopt);
    helix("streams/key", "GET", {{"broadcaster_id", *broadcasterID_}}, std::nullopt,
          [this, done = std::move(done)](HelixResult answer) {
              if (!answer) {
                  setLastError(answer.error().description());
                  return done(std::nullopt);
              }
              const auto data = firstDataObject(*answer);
              done(data ? stringMember(*data, "stream_key") : std::nullopt);
          });
}

}  // namespace qm
