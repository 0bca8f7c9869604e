#include <algorithm>
#include <cmath>

#include "app/AppModel.h"
#include "audio/AudioMixerEngine.h"
#include "base/Settings.h"
#include "control/deck/DeckStore.h"
#include "control/remote/RemoteHost.h"
#include "control/remote/RemoteServer.h"
#include "control/remote/RemoteToken.h"
#include "platform/keychain/Keychain.h"

// The remote control: whether it runs, its access token (kept in the keychain), the address the
// operator is shown, and the server's calls into the model.

namespace qm {

namespace {

constexpr std::string_view kTokenService = "com.fenwright.Quillmarrow.RemoteToken";
constexpr std::string_view kTokenAccount = "token";
// Where earlier versions kept the token, in the clear.
constexpr std::string_view kLegacyTokenKey = "Quillmarrow.remoteToken";
constexpr int kRemotePagePort = 13377;

}  // namespace

void AppModel::setRemoteEnabled(bool enabled) {
    prefs_.remoteEnabled = enabled;
    env_.settings.setBool(settings_key::remoteEnabled, enabled);
    applyRemoteEnabled();
    emit settingsChanged();
}

void AppModel::applyRemoteEnabled() {
    if (!prefs_.remoteEnabled) {
        remote_->stop();
        return;
    }
    remote_->setStateProvider([alive = lifetime_.token(), this] {
        return alive.expired() ? RemoteDeckState{} : remoteState();
    });
    remote_->setFire(lifetime_.guard([this](const std::string& tileID) { fireTileByID(tileID); }));
    remote_->setValue(lifetime_.guard(
        [this](const std::string& tileID, double value) { setTileValueByID(tileID, value); }));
    const std::string token = remoteToken();
    remote_->stop();
    remote_->setToken(token);
    const std::string host = remoteHost();
    remote_->setListenAddress(host == "localhost" ? QHostAddress(QHostAddress::LocalHost)
                                                  : QHostAddress(QString::fromStdString(host)));
    remote_->startHTTP();
    remote_->startWebSocket();
    if (const auto& error = remote_->startError()) {
        // `remoteEnabled` stays stored: the next start tries again.
        appendLog("Remote control couldn't start: " + *error);
        return;
    }
    remote_->startPushTimer();
}

tl::expected<void, std::string> AppModel::regenerateRemoteToken() {
    std::string token = makeRemoteToken();
    if (auto saved = env_.keychain.save(kTokenService, kTokenAccount, token); !saved) {
        std::string message = "Couldn't keep a new link in the keychain: " + saved.error().message;
        appendLog(message);
        return tl::unexpected(std::move(message));
    }
    env_.settings.remove(kLegacyTokenKey);
    remoteToken_ = std::move(token);
    if (prefs_.remoteEnabled) applyRemoteEnabled();
    emit remoteTokenChanged();
    return {};
}

// Kept in the keychain; a token of an earlier, weaker form is replaced, and one left in the
// preferences moves to the keychain once. Made once per run.
const std::string& AppModel::remoteToken() {
    if (remoteToken_) return *remoteToken_;
    std::optional<std::string> stored;
    bool keychainReadable = true;
    if (auto read = env_.keychain.read(kTokenService, kTokenAccount)) {
        stored = std::move(*read);
    } else {
        keychainReadable = false;
        appendLog("The remote control's access token could not be read from the keychain: " +
                  read.error().message);
    }
    if (stored && isAcceptableRemoteToken(*stored)) {
        env_.settings.remove(kLegacyTokenKey);
        return *(remoteToken_ = std::move(stored));
    }
    std::string token;
    if (auto legacy = env_.settings.stringValue(kLegacyTokenKey);
        legacy && isAcceptableRemoteToken(*legacy))
        token = std::move(*legacy);
    else
        token = makeRemoteToken();
    if (keychainReadable) {
        if (auto saved = env_.keychain.save(kTokenService, kTokenAccount, token)) {
            env_.settings.remove(kLegacyTokenKey);
        } else {
            appendLog("The remote control's access token could not be kept in the keychain: " +
                      saved.error().message);
        }
    }
    return *(remoteToken_ = std::move(token));
}

std::string AppModel::remoteHost() const {
    if (!networkInterfaces_) return "localhost";
    return chooseRemoteHost(networkInterfaces_->list(),
                            networkInterfaces_->defaultRouteInterface());
}

std::string AppModel::remoteURL() {
    return "http://" + remoteHost() + ":" + std::to_string(kRemotePagePort) +
           "/?k=" + remoteToken();
}

const DeckTile* AppModel::activeDeckTile(const std::string& tileID) const {
    const auto id = Uuid::parse(tileID);
    const Deck* deck = deckStore_->activeDeck();
    if (!id || !deck) return nullptr;
    const auto found = std::find_if(deck->tiles.begin(), deck->tiles.end(),
                                    [&](const DeckTile& tile) { return tile.id == *id; });
    return found == deck->tiles.end() ? nullptr : &*found;
}

void AppModel::fireTileByID(const std::string& tileID) {
    // A copy: firing may change the deck the tile lives in.
    if (const auto* tile = activeDeckTile(tileID)) performDeckTile(DeckTile(*tile));
}

void AppModel::setTileValueByID(const std::string& tileID, double value) {
    const auto* tile = activeDeckTile(tileID);
    // NaN would pass the clamp and silence the channel.
    if (!tile || std::isnan(value)) return;
    const auto kind = tile->action.kind;
    if (kind != DeckAction::Case::channelFader && kind != DeckAction::Case::channelStrip) return;
    audioMixer_->setLevel(tile->action.text, float(std::clamp(value, 0.0, 1.0)) * 2.0f);
}

}  // namespace qm
