#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "FakeStreamTransport.h"
#include "FakeTwitchServer.h"
#include "QtEvents.h"
#include "TempDir.h"
#include "base/MainQueue.h"
#include "base/ReferenceDate.h"
#include "base/Settings.h"
#include "base/WallClock.h"
#include "outputs/StreamDestinationEditorModel.h"
#include "outputs/StreamDestinationStore.h"
#include "outputs/StreamPanelModel.h"
#include "outputs/StreamingEngine.h"
#include "outputs/TwitchAccount.h"
#include "platform/keychain/InMemoryKeychain.h"

namespace qm::test {

// The streaming panel's and editor's real parts: the destination store in a private data
// folder, the engine on the fake transport with its sessions' work run by hand, the in-memory
// keychain and a Twitch account against the fake Helix server. Make the Qt application first.
struct StreamPanelFixture {
    static constexpr const char* kUsers =
        R"({"data":[{"id":"141981764","login":"ada_live","display_name":"Ada"}]})";
    static constexpr const char* kChannel =
        R"({"data":[{"broadcaster_id":"141981764","title":"Speedruns","game_name":"Celeste"}]})";

    StreamPanelFixture() { makeTwitch(); }

    // Replaces the account: signed in (token stored and read), or with a token the server
    // refuses to describe (no broadcaster id), or without a token.
    enum class Account { none, tokenOnly, signedIn };
    void makeTwitch(Account account = Account::none) {
        twitch.reset();
        if (account != Account::none)
            keychain.save(TwitchAccount::kTokenService, TwitchAccount::kTokenAccount, "tok-1");
        server.answer("GET", "/helix/users", account == Account::signedIn ? 200 : 500,
                      account == Account::signedIn ? kUsers : "{}");
        server.answer("GET", "/helix/channels", 200, kChannel);
        TwitchEndpoints endpoints;
        endpoints.helix = server.helixBase();
        endpoints.redirectPort = closedLoopbackPort();
        twitch = std::make_unique<TwitchAccount>(settings, keychain, queue, endpoints,
                                                 [](const QUrl&) { return true; });
        queue.runDue();
        if (account == Account::tokenOnly)
            processEventsUntil([&] { return twitch->lastError().has_value(); }, 10);
        if (account == Account::signedIn)
            processEventsUntil([&] { return twitch->broadcasterID() && !twitch->busy(); }, 10);
    }

    std::unique_ptr<StreamPanelModel> makePanel() {
        return std::make_unique<StreamPanelModel>(
            store, engine, keychain, *twitch, wall, queue,
            [this](StreamEditorRequest request) {
                requests.push_back({dismissals, std::move(request)});
            },
            [this] { ++dismissals; });
    }

    std::unique_ptr<StreamDestinationEditorModel> makeEditor(
        std::optional<StreamDestination> existing = std::nullopt) {
        auto editor = std::make_unique<StreamDestinationEditorModel>(
            store, keychain, *twitch, std::move(existing), [this] { ++dismissals; });
        editor->loadExisting();
        return editor;
    }

    // A stored destination, with a key unless `key` is empty.
    StreamDestination addDestination(StreamPlatform platform, const std::string& name,
                                     std::optional<StreamCanvas> canvas = std::nullopt,
                                     std::optional<bool> bandwidthTest = std::nullopt,
                                     const std::string& key = "live_key") {
        StreamDestination d;
        d.name = name;
        d.platform = platform;
        d.serverURL = "rtmp://127.0.0.1:1/app";
        d.canvas = canvas;
        d.bandwidthTest = bandwidthTest;
        store.add(d);
        if (!key.empty()) StreamDestinationStore::saveStreamKey(keychain, key, d.id);
        return d;
    }

    std::optional<std::string> storedKey(const Uuid& id) {
        auto read = keychain.read(StreamDestinationStore::kStreamKeyService, id.toString());
        return read ? *read : std::nullopt;
    }

    // Runs the sessions' queued connects, then the reports they post to the main queue.
    void runSessions() {
        while (!runnerWork.empty()) {
            auto work = std::move(runnerWork.front());
            runnerWork.erase(runnerWork.begin());
            work();
        }
        queue.runDue();
    }

    std::chrono::system_clock::time_point secondsAgo(double seconds) const {
        return timeFromReferenceDate(wall.now() - seconds);
    }

    ScopedDataDir data;
    TempDir dir;
    Settings settings{dir / "preferences.json"};
    ManualHostClock clock{100};
    ManualMainQueue queue{clock};
    ManualWallClock wall{referenceDateNow()};
    InMemoryKeychain keychain;
    FakeTwitchServer server;
    std::vector<std::shared_ptr<FakeTransportScript>> scripts;
    std::vector<std::function<void()>> runnerWork;
    StreamDestinationStore store;
    StreamingEngine engine{keychain, queue,
                           [this] {
                               scripts.push_back(std::make_shared<FakeTransportScript>());
                               return std::make_unique<FakeStreamTransport>(scripts.back());
                           },
                           [this](const Uuid&) {
                               return [this](std::function<void()> work) {
                                   runnerWork.push_back(std::move(work));
                               };
                           }};
    std::unique_ptr<TwitchAccount> twitch;
    // Each request with the number of dismissals seen before it was published.
    std::vector<std::pair<int, StreamEditorRequest>> requests;
    int dismissals = 0;
};

}  // namespace qm::test
