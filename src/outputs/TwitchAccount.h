#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <tl/expected.hpp>
#include <utility>

#include "base/Lifetime.h"
#include "base/MainQueue.h"
#include "outputs/TwitchError.h"

namespace qm {

class Keychain;
class Settings;
class TwitchRedirectListener;

// Spaces and tabs only: line breaks stay.
QString trimSpacesAndTabs(const QString& text);

// Where the account's requests go; tests point both at local fakes.
struct TwitchEndpoints {
    QUrl authorize{QStringLiteral("https://id.twitch.tv/oauth2/authorize")};
    QUrl helix{QStringLiteral("https://api.twitch.tv/helix/")};
    quint16 redirectPort = 13379;
    // Extra certificate authorities to trust (a test CA); TLS is always verified.
    QList<QSslCertificate> caCertificates;
};

// The operator's Twitch account: sign-in through the system browser and a one-shot loopback
// redirect with a checked state, the token in the keychain, and the Helix calls that read and
// write the channel. The token lives only in the keychain and in memory and is never logged.
// Main thread only: requests finish as continuations on the main thread.
class TwitchAccount : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kTokenService = "com.fenwright.Quillmarrow.TwitchToken";
    static constexpr const char* kTokenAccount = "oauth";
    static constexpr const char* kClientIDKey = "Quillmarrow.twitchClientID";
    static constexpr double kSignInTimeout = 300;

    using BrowserOpener = std::function<bool(const QUrl&)>;
    using HelixResult = tl::expected<QByteArray, TwitchError>;
    using Query = QList<std::pair<QString, QString>>;

    // Refreshes the account at once when a token is stored.
    TwitchAccount(Settings& settings, Keychain& keychain, MainQueue& mainQueue,
                  TwitchEndpoints endpoints = {}, BrowserOpener openBrowser = {},
                  QObject* parent = nullptr);
    ~TwitchAccount() override;

    const QString& clientID() const { return clientID_; }
    void setClientID(const QString& clientID);
    const std::optional<QString>& username() const { return username_; }
    const std::optional<QString>& broadcasterID() const { return broadcasterID_; }
    const std::optional<QString>& lastError() const { return lastError_; }
    const QString& streamTitle() const { return streamTitle_; }
    void setStreamTitle(const QString& title);
    const QString& categoryName() const { return categoryName_; }
    void setCategoryName(const QString& name);
    bool busy() const { return busy_; }

    // The redirect the operator registers in their Twitch application.
    QString redirectURI() const;

    // Starts the sign-in: the browser opens the authorize page; the result comes back through the
    // loopback listener. A second call drops the first sign-in.
    void connectAccount();
    void disconnectAccount();
    void refreshAccount(std::function<void()> done = {});
    void updateStreamInfo(std::function<void()> done = {});
    void fetchStreamKey(std::function<void(std::optional<QString>)> done);

    // Read from the keychain until a read succeeds; every change goes through the account. A
    // token first read after a failed start-up read refreshes the account as the start would.
    std::optional<QString> storedToken();
    void saveToken(const std::optional<QString>& token);

    void helix(const QString& path, const QByteArray& method, const Query& query,
               const std::optional<QJsonObject>& body, std::function<void(HelixResult)> done);

    static std::optional<QJsonObject> firstDataObject(const QByteArray& answer);

  signals:
    void clientIDChanged();
    void usernameChanged();
    void broadcasterIDChanged();
    void lastErrorChanged();
    void streamTitleChanged();
    void categoryNameChanged();
    void busyChanged();

  private:
    void setUsername(std::optional<QString> value);
    void setBroadcasterID(std::optional<QString> value);
    void setLastError(std::optional<QString> value);
    void setBusy(bool value);
    void signedOut();

    int finishSignIn(const QByteArray& answer);
    void endSignIn();
    void sendStreamInfo(const QString& broadcasterID, const QJsonObject& body,
                        std::function<void()> done);

    Settings& settings_;
    Keychain& keychain_;
    MainQueue& mainQueue_;
    TwitchEndpoints endpoints_;
    BrowserOpener openBrowser_;
    QNetworkAccessManager network_;

    QString clientID_;
    std::optional<QString> username_, broadcasterID_, lastError_;
    QString streamTitle_, categoryName_;
    bool busy_ = false;

    std::optional<std::optional<QString>> token_;  // the keychain's item once read
    bool refreshWhenRead_ = false;                 // the start-up read failed

    // The sign-in under way.
    TwitchRedirectListener* listener_ = nullptr;
    QByteArray signInState_;
    MainQueue::Token signInTimeout_ = 0;
    Lifetime lifetime_;
};

}  // namespace qm
