/*
 * Runs the remote control server and looks after its access token. setRemoteEnabled, and
 * regenerateRemoteToken while enabled, lead to applyRemoteEnabled, which stops the server and, if
 * it is wanted, starts it again with the current token and address. remoteToken finds or makes the
 * token on first use and keeps it in token_, so the server and remoteURL share one value. The
 * server's callbacks look up deck_ at each call, so a deck may be set after the start.
 */
#include "app/RemoteControl.h"

#include "app/ModelSettings.h"
#include "base/Settings.h"
#include "control/remote/RemoteHost.h"
#include "control/remote/RemoteToken.h"
#include "platform/keychain/Keychain.h"

namespace qm {

namespace {
constexpr std::string_view kTokenService = "com.fenwright.Quillmarrow.RemoteToken";
constexpr std::string_view kTokenAccount = "token";
// Where earlier versions kept the token, in the clear.
constexpr std::string_view kLegacyTokenKey = "Quillmarrow.remoteToken";
}  // namespace

// Only records the flag; the server is not started until applyRemoteEnabled is called. server_ is
// built from ports_, which therefore has to be declared before it.
RemoteControl::RemoteControl(Ports ports, bool enabled)
    : ports_(std::move(ports)),
      enabled_(enabled),
      server_(ports_.mainQueue, ports_.mainQueue, ports_.hostClock, ports_.server) {
    if (!ports_.networkInterfaces)
        ports_.networkInterfaces = std::make_shared<SystemNetworkInterfaces>();
}

RemoteControl::~RemoteControl() = default;

void RemoteControl::setRemoteEnabled(bool enabled) {
    enabled_ = enabled;
    ports_.settings.setBool(settings_key::remoteEnabled, enabled);
    applyRemoteEnabled();
    emit remoteEnabledChanged();
}

void RemoteControl::applyRemoteEnabled() {
    if (!enabled_) {
        server_.stop();
        return;
    }
    // The expiry check comes first so that deck_ is not read once the controller is gone; the
    // server then gets an empty state, as it does before a deck is set.
    server_.setStateProvider([alive = lifetime_.token(), this] {
        return alive.expired() || !deck_.state ? RemoteDeckState{} : deck_.state();
    });
    server_.setFire(lifetime_.guard([this](const std::string& tileID) {
        if (deck_.fire) deck_.fire(tileID);
    }));
    server_.setValue(lifetime_.guard([this](const std::string& tileID, double value) {
        if (deck_.setValue) deck_.setValue(tileID, value);
    }));
    const std::string token = remoteToken();
    server_.stop();
    server_.setToken(token);
    const std::string host = remoteHost();
    // QHostAddress parses numeric addresses only, so the name “localhost” is mapped to the
    // loopback constant.
    server_.setListenAddress(host == "localhost" ? QHostAddress(QHostAddress::LocalHost)
                                                 : QHostAddress(QString::fromStdString(host)));
    server_.startHTTP();
    server_.startWebSocket();
    if (const auto& error = server_.startError()) {
        // `remoteEnabled` stays stored: the next start tries again.
        ports_.log("Remote control couldn't start: " + *error);
        return;
    }
    server_.startPushTimer();
}

tl::expected<void, std::string> RemoteControl::regenerateRemoteToken() {
    std::string token = makeRemoteToken();
    if (auto saved = ports_.keychain.save(kTokenService, kTokenAccount, token); !saved) {
        std::string message = "Couldn't keep a new link in the keychain: " + saved.error().message;
        ports_.log(message);
        return tl::unexpected(std::move(message));
    }
    ports_.settings.remove(kLegacyTokenKey);
    // Must be set before the restart, which reads the token back through remoteToken.
    token_ = std::move(token);
    if (enabled_) applyRemoteEnabled();
    emit remoteTokenChanged();
    return {};
}

// Kept in the keychain; a token of an earlier, weaker form is replaced, and one left in the
// preferences moves to the keychain once. Made once per run.
const std::string& RemoteControl::remoteToken() {
    if (token_) return *token_;
    std::optional<std::string> stored;
    bool keychainReadable = true;
    if (auto read = ports_.keychain.read(kTokenService, kTokenAccount)) {
        stored = std::move(*read);
    } else {
        // A failed read does not mean that no token exists: the save below is skipped, so an entry
        // that may still be there is not overwritten.
        keychainReadable = false;
        ports_.log("The remote control's access token could not be read from the keychain: " +
                   read.error().message);
    }
    if (stored && isAcceptableRemoteToken(*stored)) {
        ports_.settings.remove(kLegacyTokenKey);
        return *(token_ = std::move(stored));
    }
    std::string token;
    if (auto legacy = ports_.settings.stringValue(kLegacyTokenKey);
        legacy && isAcceptableRemoteToken(*legacy))
        token = std::move(*legacy);
    else
        token = makeRemoteToken();
    if (keychainReadable) {
        if (auto saved = ports_.keychain.save(kTokenService, kTokenAccount, token)) {
            // The old copy goes only after the keychain has taken the token; if saving fails, it
            // is still there for the next run.
            ports_.settings.remove(kLegacyTokenKey);
        } else {
            ports_.log("The remote control's access token could not be kept in the keychain: " +
                       saved.error().message);
        }
    }
    return *(token_ = std::move(token));
}

std::string RemoteControl::remoteHost() const {
    return chooseRemoteHost(ports_.networkInterfaces->list(),
                            ports_.networkInterfaces->defaultRouteInterface());
}

std::string RemoteControl::remoteURL() {
    // Asking for the address may itself make and store the token, so this method is not const.
    return "http://" + remoteHost() + ":" + std::to_string(kPagePort) + "/?k=" + remoteToken();
}

}  // namespace qm
