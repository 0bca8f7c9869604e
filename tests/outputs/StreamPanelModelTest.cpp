/*
 * Drives the streaming panel against a real store and engine, with fake transports and hand-run
 * queues, and checks the rows, status texts and requests it produces. Many tests set a state
 * directly in the engine and read the rows again; those that need a real session call toggleLive
 * and then runSessions, which performs the queued connects and delivers their reports. The clocks
 * of the fixture move only by hand, so elapsed times and tick counts are exact. The last test uses
 * the real clock and the Qt queue instead.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "StreamPanelFixture.h"
#include "TempDir.h"
#include "outputs/StreamStatusText.h"

namespace qm {
namespace {

using Account = test::StreamPanelFixture::Account;

// Members are initialised in the order they are declared, so moving the fixture above the flag
// would build its server and account before the application exists. The comma expression is there
// only to run that call during initialisation.
class StreamPanelModelTest : public testing::Test {
  protected:
    // Before the fixture: its server and account need the application.
    const bool app = (test::ensureCoreApplication(), true);
    test::StreamPanelFixture f;
};

TEST(StreamStatusTextTest, EachStateReadsAsTheOperatorSeesIt) {
    const auto now = std::chrono::system_clock::now();
    struct Case {
        StreamState state;
        const char* text;
    };
    // Elapsed time is cut to whole seconds and shown as minutes and seconds without hours: 3605.9
    // s becomes 3605 s, which is 60:05. A start 5 s in the future reads 0:00, not a negative time.
    const Case cases[] = {
        {StreamState::idle(), "X (Twitter)"},
        {StreamState::connecting(), "Connecting…"},
        {StreamState::live(now - std::chrono::seconds(75)), "LIVE · 1:15"},
        {StreamState::live(now - std::chrono::milliseconds(3605900)), "LIVE · 60:05"},
        {StreamState::live(now - std::chrono::seconds(9)), "LIVE · 0:09"},
        {StreamState::live(now + std::chrono::seconds(5)), "LIVE · 0:00"},
        {StreamState::reconnecting(3), "Reconnecting… (try 3)"},
        {StreamState::error("Stream key rejected — check the key"),
         "Stream key rejected — check the key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(streamStatusText(StreamPlatform::x, c.state, now), QString::fromUtf8(c.text));
    }
}

TEST(StreamStatusTextTest, HealthLineWarnsFromTheFirstDroppedFrame) {
    EXPECT_EQ(streamHealthText({5800, 30, 0}), "5.8 Mbps · 30 fps");
    EXPECT_FALSE(streamHealthIsWarning({5800, 30, 0}));
    EXPECT_EQ(streamHealthText({5800, 30, 1}), "5.8 Mbps · 30 fps · 1 dropped");
    EXPECT_TRUE(streamHealthIsWarning({5800, 30, 1}));
    // The rate is shown in Mbps with one decimal, so 6049 kbps is 6.049 Mbps and reads 6.0.
    EXPECT_EQ(streamHealthText({6049, 60, 12}), "6.0 Mbps · 60 fps · 12 dropped");
}

TEST_F(StreamPanelModelTest, TheTwitchSectionNeedsAStoredTokenAndABroadcasterID) {
    auto panel = f.makePanel();
    EXPECT_TRUE(panel->isEmpty());
    EXPECT_TRUE(panel->rows().empty());
    EXPECT_FALSE(panel->showsTwitchSection());

    // The token is stored, but the user lookup answers 500, so no broadcaster id arrives. This
    // separates the two conditions. A new panel is made for each account because makeTwitch
    // replaces the account object.
    f.makeTwitch(Account::tokenOnly);
    EXPECT_FALSE(f.twitch->broadcasterID());
    EXPECT_FALSE(f.makePanel()->showsTwitchSection());

    f.makeTwitch(Account::signedIn);
    EXPECT_TRUE(f.makePanel()->showsTwitchSection());
}

TEST_F(StreamPanelModelTest, RowsFollowTheStateGroups) {
    const auto d = f.addDestination(StreamPlatform::youtube, "Main channel");
    auto panel = f.makePanel();
    struct Case {
        StreamState state;
        StreamDotColor dot;
        bool glow;
        const char* button;
        const char* tooltip;
    };
    // Idle and error offer Go Live; connecting, reconnecting and live offer Stop. Orange stands
    // for both error and reconnecting, so the dot alone does not tell whether a press starts or
    // stops.
    const Case cases[] = {
        {StreamState::idle(), StreamDotColor::idle, false, "Go Live",
         "Start streaming to Main channel"},
        {StreamState::error("Failed"), StreamDotColor::orange, false, "Go Live",
         "Start streaming to Main channel"},
        {StreamState::connecting(), StreamDotColor::yellow, false, "Stop",
         "Stop streaming to Main channel"},
        {StreamState::reconnecting(2), StreamDotColor::orange, false, "Stop",
         "Stop streaming to Main channel"},
        {StreamState::live(f.secondsAgo(3)), StreamDotColor::red, true, "Stop",
         "Stop streaming to Main channel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button + std::string(" ") + std::to_string(int(c.dot)));
        // The state is set without any session behind it, and the same panel must show it the next
        // time its rows are read.
        f.engine.setState(d.id, c.state);
        const auto rows = panel->rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].dot, c.dot);
        EXPECT_EQ(rows[0].glow, c.glow);
        EXPECT_EQ(rows[0].buttonLabel, c.button);
        EXPECT_EQ(rows[0].buttonTooltip, c.tooltip);
        EXPECT_EQ(rows[0].symbol, "play.rectangle.fill");
        // The error flag and the health line each belong to a single state, so reconnecting shows
        // neither even though it shares its dot colour with error.
        EXPECT_EQ(rows[0].statusIsError, c.state.kind == StreamState::Kind::error);
        EXPECT_EQ(rows[0].showsHealth, c.state.kind == StreamState::Kind::live);
    }
}

TEST_F(StreamPanelModelTest, LiveClockAndVerticalSuffixOnEveryStatusLine) {
    const auto vertical = f.addDestination(StreamPlatform::tiktok, "Phone", StreamCanvas::vertical);
    const auto main = f.addDestination(StreamPlatform::twitch, "Desk", StreamCanvas::main);
    auto panel = f.makePanel();
    struct Case {
        StreamState state;
        const char* vertical;
        const char* main;
    };
    // The suffix is added after whatever the status says, errors included, and only for the
    // vertical canvas. A start 75 s ago gives "LIVE · 1:15 · 9:16" in one row and "LIVE · 1:15" in
    // the other.
    const Case cases[] = {
        {StreamState::idle(), "TikTok · 9:16", "Twitch"},
        {StreamState::live(f.secondsAgo(75)), "LIVE · 1:15 · 9:16", "LIVE · 1:15"},
        {StreamState::live(f.secondsAgo(3605)), "LIVE · 60:05 · 9:16", "LIVE · 60:05"},
        {StreamState::reconnecting(4), "Reconnecting… (try 4) · 9:16", "Reconnecting… (try 4)"},
        {StreamState::error("Server refused"), "Server refused · 9:16", "Server refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.main);
        f.engine.setState(vertical.id, c.state);
        f.engine.setState(main.id, c.state);
        const auto rows = panel->rows();
        // The rows keep the order in which the destinations were added, which the two checks by
        // index rely on.
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].statusLine, QString::fromUtf8(c.vertical));
        EXPECT_EQ(rows[1].statusLine, QString::fromUtf8(c.main));
    }
}

TEST_F(StreamPanelModelTest, TestBadgeOnlyOnATwitchBandwidthTest) {
    // The badge needs both the Twitch platform and a flag set to true. A YouTube destination may
    // carry the flag, but it has no effect on the badge there.
    f.addDestination(StreamPlatform::twitch, "on", std::nullopt, true);
    f.addDestination(StreamPlatform::twitch, "off", std::nullopt, false);
    f.addDestination(StreamPlatform::twitch, "absent");
    f.addDestination(StreamPlatform::youtube, "other", std::nullopt, true);
    const auto rows = f.makePanel()->rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[0].testBadge);
    EXPECT_FALSE(rows[1].testBadge);
    EXPECT_FALSE(rows[2].testBadge);
    EXPECT_FALSE(rows[3].testBadge);
}

TEST_F(StreamPanelModelTest, StoppingAReconnectingDestinationMakesItIdleAtOnce) {
    const auto d = f.addDestination(StreamPlatform::kick, "Kick main");
    auto panel = f.makePanel();
    panel->toggleLive(d);
    f.runSessions();
    ASSERT_EQ(f.engine.state(d.id).kind, StreamState::Kind::live);
    // The session is real and live at this point; only its reported state is overwritten, so the
    // next press has a session to remove.
    f.engine.setState(d.id, StreamState::reconnecting(2));

    // No queued work is run after this press: the idle state and the missing session must be in
    // place when the call returns, without waiting for the transport.
    panel->toggleLive(d);
    EXPECT_EQ(f.engine.state(d.id), StreamState::idle());
    EXPECT_FALSE(f.engine.hasSession(d.id));
    const auto row = panel->rows().at(0);
    EXPECT_EQ(row.statusLine, "Kick");
    EXPECT_EQ(row.buttonLabel, "Go Live");
}

TEST_F(StreamPanelModelTest, AnErrorOffersGoLiveAndPressingItStartsAgain) {
    const auto d = f.addDestination(StreamPlatform::custom, "Relay");
    auto panel = f.makePanel();
    f.engine.setState(d.id, StreamState::error("Could not connect — check the server URL"));
    auto row = panel->rows().at(0);
    EXPECT_TRUE(row.statusIsError);
    EXPECT_EQ(row.statusLine, "Could not connect — check the server URL");
    EXPECT_EQ(row.buttonLabel, "Go Live");

    // Pressing the button moves to connecting at once, but the connect itself waits in the queue
    // until runSessions.
    panel->toggleLive(d);
    EXPECT_EQ(f.engine.state(d.id), StreamState::connecting());
    f.runSessions();
    EXPECT_EQ(f.engine.state(d.id).kind, StreamState::Kind::live);
    ASSERT_EQ(f.scripts.size(), 1u);
    // The key reaches the transport as the second part of the connect. It is the fixture's default
    // key, read from the keychain, since the destination record holds none.
    EXPECT_EQ(f.scripts[0]->connects.at(0).second, "live_key");
}

TEST_F(StreamPanelModelTest, DeleteStopsALiveDestinationThenRemovesRowKeyAndFileEntry) {
    const auto keep = f.addDestination(StreamPlatform::youtube, "Keep");
    const auto gone = f.addDestination(StreamPlatform::twitch, "Gone");
    auto panel = f.makePanel();
    panel->toggleLive(gone);
    f.runSessions();
    ASSERT_EQ(f.engine.state(gone.id).kind, StreamState::Kind::live);

    panel->deleteDestination(gone);
    // The engine lets go of the session immediately, while its queued work has yet to run. That is
    // why runSessions comes before the count of closes is read.
    EXPECT_FALSE(f.engine.hasSession(gone.id));
    f.runSessions();
    // Only the deleted destination was started, so the first script belongs to its transport.
    EXPECT_EQ(f.scripts.at(0)->closes, 1);
    EXPECT_EQ(f.engine.state(gone.id), StreamState::idle());
    ASSERT_EQ(panel->rows().size(), 1u);
    EXPECT_EQ(panel->rows()[0].name, "Keep");
    EXPECT_FALSE(f.storedKey(gone.id));
    EXPECT_EQ(f.storedKey(keep.id), "live_key");
    const auto file = test::readFile(f.store.fileURL());
    // The other destination's id must still be in the file and its key in the keychain, which
    // shows that the removal goes by id.
    EXPECT_EQ(file.find(gone.id.toString()), std::string::npos);
    EXPECT_NE(file.find(keep.id.toString()), std::string::npos);
    // Deleting leaves the panel open, unlike adding or editing.
    EXPECT_EQ(f.dismissals, 0);
}

TEST_F(StreamPanelModelTest, HealthLineOfALiveDestination) {
    const auto d = f.addDestination(StreamPlatform::twitch, "Desk");
    auto panel = f.makePanel();
    f.engine.setState(d.id, StreamState::live(f.secondsAgo(10)));
    auto row = panel->rows().at(0);
    EXPECT_TRUE(row.showsHealth);
    // A live row reserves its health line before any report has come in, with empty text until
    // then.
    EXPECT_TRUE(row.healthText.isEmpty());

    f.engine.health().setHealth({{d.id, StreamHealth{5800, 30, 0}}});
    row = panel->rows().at(0);
    EXPECT_EQ(row.healthText, "5.8 Mbps · 30 fps");
    EXPECT_FALSE(row.healthWarning);

    // Bitrate and frame rate are unchanged, so the single dropped frame alone turns the warning
    // on.
    f.engine.health().setHealth({{d.id, StreamHealth{5800, 30, 1}}});
    row = panel->rows().at(0);
    EXPECT_EQ(row.healthText, "5.8 Mbps · 30 fps · 1 dropped");
    EXPECT_TRUE(row.healthWarning);
}

TEST_F(StreamPanelModelTest, TickCountsOnlyWhileSomethingIsActive) {
    const auto d = f.addDestination(StreamPlatform::twitch, "Desk");
    auto panel = f.makePanel();
    int redraws = 0;
    QObject::connect(panel.get(), &StreamPanelModel::changed, [&] { ++redraws; });
    // With every destination idle, time passes without a tick and without a redraw.
    f.queue.advance(3);
    EXPECT_EQ(panel->tick(), 0);
    EXPECT_EQ(redraws, 0);

    f.engine.setState(d.id, StreamState::connecting());
    // Setting the state can itself signal a change, so the count restarts here and covers only
    // what follows: one tick, the change to live, then two more ticks, four in all.
    redraws = 0;
    f.queue.advance(1);
    EXPECT_EQ(panel->tick(), 1);
    f.engine.setState(d.id, StreamState::live(f.secondsAgo(0)));
    f.queue.advance(2);
    EXPECT_EQ(panel->tick(), 3);
    EXPECT_EQ(redraws, 4);  // three ticks and one state change

    f.engine.setState(d.id, StreamState::idle());
    f.queue.advance(5);
    // Going idle stops the count but does not reset it, so it stays at 3 through the next five
    // steps.
    EXPECT_EQ(panel->tick(), 3);

    panel.reset();
    // A timer entry left in the queue could call into the destroyed panel, so nothing may remain
    // pending.
    EXPECT_EQ(f.queue.pendingCount(), 0u);
}

TEST_F(StreamPanelModelTest, AddAndEditDismissFirstThenPublishAFreshRequest) {
    const auto d = f.addDestination(StreamPlatform::facebook, "Page");
    auto panel = f.makePanel();
    panel->addDestination();
    panel->editDestination(d);
    panel->editDestination(d);
    ASSERT_EQ(f.requests.size(), 3u);
    // The fixture stores the number of dismissals seen when a request arrives. A 1 for the first
    // request and a 2 for the second mean that each dismissal came before its request.
    EXPECT_EQ(f.requests[0].first, 1);
    EXPECT_FALSE(f.requests[0].second.destination);
    EXPECT_EQ(f.requests[1].first, 2);
    EXPECT_EQ(f.requests[1].second.destination, d);
    // Editing the same destination twice must give two different request ids, so the second
    // request can be told from a repeat of the first.
    EXPECT_NE(f.requests[1].second.id, f.requests[2].second.id);
    EXPECT_NE(f.requests[0].second.id, f.requests[1].second.id);
}

// The redraw timer on the real clock and the Qt main queue.
TEST(StreamPanelModelIntegrationTest, TicksOnTheQtMainQueueWhileLive) {
    test::ensureCoreApplication();
    test::ScopedDataDir data;
    test::TempDir dir;
    Settings settings{dir / "preferences.json"};
    InMemoryKeychain keychain;
    QtMainQueue queue;
    SystemWallClock wall;
    StreamDestinationStore store;
    // The transport factory returns null because no session is started here; the state is set by
    // hand.
    StreamingEngine engine{keychain, queue, [] { return nullptr; }};
    TwitchAccount twitch{settings, keychain, queue};
    StreamPanelModel panel{store, engine, keychain, twitch, wall, queue, [](auto) {}, [] {}};
    // This id is not in the store. The ticking follows the engine's states, not the rows of the
    // panel.
    const Uuid id = Uuid::generate();
    engine.setState(id, StreamState::live(std::chrono::system_clock::now()));
    // Waiting for two ticks shows that the timer repeats and does not fire just once.
    EXPECT_TRUE(test::processEventsUntil([&] { return panel.tick() >= 2; }, 10));
}

}  // namespace
}  // namespace qm
