/*
 * Tests where the remote control's access token comes from and how its URL is put together. Each
 * `start()` builds a new object over the same keychain, settings and network, so whatever survives
 * from one run to the next must have been stored. The token cases prepare the keychain and the
 * legacy setting before a start, then compare the token in use with the one stored.
 */
#include <gtest/gtest.h>

#include <memory>

#include "AppTestDoubles.h"
#include "LockedManualMainQueue.h"
#include "TempDir.h"
#include "app/RemoteControl.h"
#include "base/Settings.h"
#include "control/remote/RemoteToken.h"
#include "platform/keychain/InMemoryKeychain.h"

namespace qm {
namespace {

constexpr std::string_view kService = "com.fenwright.Quillmarrow.RemoteToken";
constexpr std::string_view kLegacyKey = "Quillmarrow.remoteToken";

// The remote control alone, over an in-memory keychain and interfaces the test sets; each
// `start` is a new run of the studio.
class RemoteControlTest : public ::testing::Test {
  protected:
    // The new object is built before the assignment destroys the previous one, so a reference from
    // an earlier call dangles after the next. The tests copy the token string out before they
    // start again.
    RemoteControl& start() {
        remote = std::make_unique<RemoteControl>(
            RemoteControl::Ports{
                settings, keychain, queue, clock, {}, network, [](const std::string&) {}},
            false);
        return *remote;
    }
    std::optional<std::string> keychainToken() { return keychain.read(kService, "token").value(); }

    test::ScopedDataDir data;
    ManualHostClock clock{1000};
    test::LockedManualMainQueue queue{clock};
    Settings settings{data.path() / "preferences.json"};
    InMemoryKeychain keychain;
    std::shared_ptr<test::FakeNetworkInterfaces> network =
        std::make_shared<test::FakeNetworkInterfaces>();
    std::unique_ptr<RemoteControl> remote;
};

TEST_F(RemoteControlTest, TheTokenIsKeptInTheKeychainAndLegacyOrWeakValuesReplaced) {
    const std::string first = start().remoteToken();
    EXPECT_EQ(first.size(), 22u);
    EXPECT_EQ(keychainToken(), first);
    EXPECT_EQ(start().remoteToken(), first);  // the next start reuses it

    const std::string strong = makeRemoteToken();
    struct Case {
        const char* name;
        std::string legacy;
        bool kept;
    };
    const std::vector<Case> cases = {{"empty", "", false},
                                     {"short", "abc", false},
                                     {"six characters", "k7mx2p", false},
                                     {"an acceptable one moves", strong, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With a token in the keychain the legacy value would not decide the outcome, so each case
        // begins without one.
        ASSERT_TRUE(keychain.remove(kService, "token"));
        settings.setString(kLegacyKey, c.legacy);
        const std::string token = start().remoteToken();
        EXPECT_TRUE(isAcceptableRemoteToken(token));
        // Of the four legacy values just the strong one may come back unchanged. "abc", for
        // example, must give a different token, and that new token is what the keychain then
        // holds.
        EXPECT_EQ(token == c.legacy, c.kept);
        EXPECT_EQ(keychainToken(), token);
        // The legacy entry goes in every case, including the one whose value was moved, so the
        // token is no longer left in the plain settings file.
        EXPECT_FALSE(settings.contains(kLegacyKey));
    }

    // A weak value in the keychain itself is replaced there.
    ASSERT_TRUE(keychain.save(kService, "token", "k7mx2p"));
    const std::string replaced = start().remoteToken();
    EXPECT_TRUE(isAcceptableRemoteToken(replaced));
    EXPECT_EQ(keychainToken(), replaced);
}

TEST_F(RemoteControlTest, TheURLShowsTheLanAddressThePortAndTheToken) {
    network->interfaces = {{"enp3s0", true, true, false, {"192.168.1.20"}},
                           {"wlp2s0", true, true, false, {"192.168.1.30"}}};
    // The second interface holds the default route, so its address must win although the other is
    // listed first.
    network->defaultRoute = "wlp2s0";
    auto& remote = start();
    EXPECT_EQ(remote.remoteURL(), "http://192.168.1.30:13377/?k=" + remote.remoteToken());
    // Cleared after the start and without a new one: the same object now answers with localhost,
    // so the address is looked up at each call.
    network->interfaces.clear();
    EXPECT_EQ(remote.remoteURL(), "http://localhost:13377/?k=" + remote.remoteToken());
}

}  // namespace
}  // namespace qm
