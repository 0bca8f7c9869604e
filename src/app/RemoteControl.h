#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tl/expected.hpp>

#include "base/Lifetime.h"
#include "control/remote/RemoteServer.h"

namespace qm {

class Keychain;
class NetworkInterfaces;
class Settings;

// The remote control: whether its server runs, its access token (kept in the keychain), and the
// address the operator is shown. What the page shows and what its taps do come from the deck.
//
// Main thread only; the server's calls do nothing once the controller is gone.
class RemoteControl : public QObject {
    Q_OBJECT
  public:
    static constexpr int kPagePort = 13377;

    // The deck the page shows and acts on.
    struct Deck {
        std::function<RemoteDeckState()> state;
        std::function<void(const std::string& tileID)> fire;
        std::function<void(const std::string& tileID, double value)> setValue;
    };
    struct Ports {
        Settings& settings;
        Keychain& keychain;
        MainQueue& mainQueue;
        const HostClock& hostClock;
        RemoteServerOptions server;
        std::shared_ptr<NetworkInterfaces> networkInterfaces;  // the system's when absent
        std::function<void(const std::string&)> log;
    };

    RemoteControl(Ports ports, bool enabled);
    ~RemoteControl() override;
    RemoteControl(const RemoteControl&) = delete;
    RemoteControl& operator=(const RemoteControl&) = delete;

    void setDeck(Deck deck) { deck_ = std::move(deck); }

    bool remoteEnabled() const { return enabled_; }
    // Stored at once; the server starts or stops.
    void setRemoteEnabled(bool enabled);
    // Starts the server when enabled (restarting it with the current token), else stops it.
    void applyRemoteEnabled();
    const std::string& remoteToken();
    std::string remoteURL();
    // A new token, kept in the keychain before it is used; a running server restarts with it and
    // drops every client. When the keychain refuses it the old token stays and the error says so.
    tl::expected<void, std::string> regenerateRemoteToken();
    RemoteServer& server() { return server_; }

  signals:
    void remoteEnabledChanged();
    void remoteTokenChanged();

  private:
    std::string remoteHost() const;

    Ports ports_;
    bool enabled_;
    Deck deck_;
    RemoteServer server_;
    std::optional<std::string> token_;
    Lifetime lifetime_;
};

}  // namespace qm
