/*
 * Tests the hotkey manager through the real X key grabber, on a virtual X server shared by the
 * suite. Keys are typed by xdotool as a separate X client, reach the grabber as events and come
 * back as actions once the Qt event loop is run. Each test therefore sends keys first and then
 * processes events, either until a count is reached or for a fixed time when nothing more should
 * happen. The last test needs no server and checks what is left when the display cannot be opened.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ChildProcess.h"
#include "QtEvents.h"
#include "XvfbServer.h"
#include "control/hotkeys/HotkeyManager.h"
#include "platform/hotkeys/X11KeyGrabber.h"

namespace qm {
namespace {

// Key codes as registerHotkey takes them. They are not X keycodes; the tests type the matching
// keys by their X names, such as m for 46.
constexpr std::uint32_t kMKey = 46, kPKey = 35, kAKey = 0, kF5Key = 96, kSpaceKey = 49;
// Control 4096 + option 2048 + command 256. On X these are typed as ctrl, alt and super.
constexpr std::uint32_t kControlOptionCommand = 6400;

// Counts how often the press handler is installed; forwards everything to the real grabber.
class CountingGrabber final : public GlobalKeyGrabber {
  public:
    // Keeps a reference, so the real grabber must outlive this one.
    explicit CountingGrabber(GlobalKeyGrabber& real) : real_(real) {}
    bool grab(KeyCombination c) override { return real_.grab(c); }
    void ungrab(KeyCombination c) override { real_.ungrab(c); }
    KeyAvailability availability(KeyCombination c) override { return real_.availability(c); }
    void setPressHandler(std::function<void(KeyCombination)> handler) override {
        // An empty handler takes the handler away and is not counted. The test has to come before
        // the move, after which the state of the function is unspecified.
        if (handler) ++handlersInstalled;
        real_.setPressHandler(std::move(handler));
    }
    int handlersInstalled = 0;

  private:
    GlobalKeyGrabber& real_;
};

class HotkeyManagerX11Test : public ::testing::Test {
  protected:
    // The Qt application object is made first, and one server then serves all tests of the suite,
    // so whatever a test changes on it, such as Caps Lock, is seen by the next.
    static void SetUpTestSuite() {
        test::ensureCoreApplication();
        xvfb_ = new test::XvfbServer();
    }
    static void TearDownTestSuite() {
        delete xvfb_;
        xvfb_ = nullptr;
    }
    // A failed assertion here keeps the test body from running. The fixture's members have been
    // built by then, grabber included.
    void SetUp() override { ASSERT_TRUE(xvfb_->isRunning()) << "Xvfb did not start"; }

    // Sends keys through the X server, as a user would type them.
    static void xdotool(const std::string& arguments) {
        // DISPLAY is set for the child process alone, so the environment of the test itself stays
        // as it is.
        test::runCommandOutput("env DISPLAY=" + xvfb_->display() + " xdotool " + arguments, 10);
    }
    // The number of times `count` rose while typing `keys`, after the events have been read.
    HotkeyManager::Action counter(int& count) {
        // Keeps a reference to the count, which must live as long as the action can run. The
        // thread id is taken now, while the action is being made, so a later call from another
        // thread fails the check.
        return [&count, main = std::this_thread::get_id()] {
            EXPECT_EQ(std::this_thread::get_id(), main);
            ++count;
        };
    }

    static test::XvfbServer* xvfb_;
    // The order of these members matters: each one is handed those it needs from above.
    // Destruction runs the other way, so the manager goes while its grabber and queue still exist.
    X11KeyGrabber grabber_{xvfb_->display()};
    CountingGrabber counting_{grabber_};
    QtMainQueue queue_;
    HotkeyManager manager_{counting_, queue_};
};

test::XvfbServer* HotkeyManagerX11Test::xvfb_ = nullptr;

// Ids are not reused: five registrations give 1 to 5, and after unregistering all, the same five
// give 6 to 10 and leave 11 as the next. The press handler stays installed throughout.
TEST_F(HotkeyManagerX11Test, IdsGrowWithEveryRegistrationAndTheHandlerIsInstalledOnce) {
    auto registerAll = [&] {
        manager_.unregisterAllHotkeys();
        manager_.registerHotkey(kMKey, kControlOptionCommand, [] {});
        manager_.registerHotkey(kPKey, kControlOptionCommand, [] {});
        manager_.registerHotkey(kAKey, 4096 | 512, [] {});
        manager_.registerHotkey(kF5Key, 0, [] {});
        manager_.registerHotkey(kSpaceKey, 2048 | 256, [] {});
    };
    registerAll();
    std::vector<std::uint32_t> ids;
    for (const auto& [id, combination] : manager_.refs()) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    registerAll();
    ids.clear();
    for (const auto& [id, combination] : manager_.refs()) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{6, 7, 8, 9, 10}));
    EXPECT_EQ(manager_.actionCount(), 5u);
    EXPECT_EQ(manager_.nextID(), 11u);
    EXPECT_EQ(counting_.handlersInstalled, 1);
}

// Presses and releases are sent in separate commands here, so an action that runs on release would
// show up as an extra count.
TEST_F(HotkeyManagerX11Test, APressRunsItsActionOnceAndAReleaseOrAHeldKeyNothingMore) {
    int fired = 0;
    manager_.registerHotkey(kMKey, kControlOptionCommand, counter(fired));

    xdotool("keydown ctrl+alt+super+m");
    EXPECT_TRUE(test::processEventsUntil([&] { return fired == 1; }, 20));
    xdotool("keyup ctrl+alt+super+m");
    // Reading events for a while longer gives a wrong second call the time to arrive before the
    // count is checked.
    test::processEventsFor(0.3);
    EXPECT_EQ(fired, 1);

    // Held for a second, the key repeats about fifteen times; only the first press counts.
    xdotool("keydown ctrl+alt+super+m sleep 1 keyup ctrl+alt+super+m");
    test::processEventsFor(0.5);
    EXPECT_EQ(fired, 2);

    // Another key with the same modifiers is not this hot key.
    xdotool("key ctrl+alt+super+n");
    test::processEventsFor(0.3);
    EXPECT_EQ(fired, 2);
}

// Only the key that started the grab ends it: a key pressed after it and released after it
// reports its release to whichever window has the focus.
TEST_F(HotkeyManagerX11Test, HotKeysPressedOverEachOtherFireAgainAtTheirNextPress) {
    // The counts run on through the whole test, so the numbers in each row are totals: every
    // sequence adds one press of each key.
    int m = 0, p = 0;
    manager_.registerHotkey(kMKey, kControlOptionCommand, counter(m));
    manager_.registerHotkey(kPKey, kControlOptionCommand, counter(p));
    struct Row {
        const char* order;
        int m, p;
    };
    const Row rows[] = {
        {"keydown m keydown p keyup m keyup p", 1, 1},
        {"keydown m keydown p keyup p keyup m", 2, 2},
        {"keydown p keydown m keyup p keyup m", 3, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.order);
        // The modifiers are held around the whole sequence, so just the order of m and p differs
        // between rows.
        xdotool(std::string("keydown ctrl+alt+super ") + row.order + " keyup ctrl+alt+super");
        EXPECT_TRUE(test::processEventsUntil([&] { return m == row.m && p == row.p; }, 20));
    }
    for (const char* key : {"p", "m"}) {
        SCOPED_TRACE(key);
        xdotool(std::string("key ctrl+alt+super+") + key);
    }
    // Three overlapping presses and this single one make 4. A key still taken for held after the
    // last sequence would stay at 3.
    EXPECT_TRUE(test::processEventsUntil([&] { return m == 4 && p == 4; }, 20))
        << "m " << m << ", p " << p;
}

// X matches the modifiers of a grab exactly, and Caps Lock counts as one of them, so the
// combination has to be grabbed for that state as well.
TEST_F(HotkeyManagerX11Test, TheCombinationStillFiresWithCapsLockOn) {
    int fired = 0;
    manager_.registerHotkey(kPKey, kControlOptionCommand, counter(fired));
    xdotool("key Caps_Lock");
    xdotool("key ctrl+alt+super+p");
    EXPECT_TRUE(test::processEventsUntil([&] { return fired == 1; }, 20));
    // Switches the lock off again, because the server is shared with the tests that follow.
    xdotool("key Caps_Lock");
}

// The X server gives a combination to one client at a time, so the second grab of M fails. The
// manager reports nothing: P has id 1, M uses up id 2 without a ref or an action, and the next id
// is 3.
TEST_F(HotkeyManagerX11Test, ACombinationHeldElsewhereFailsSilentlyAndUsesUpItsId) {
    X11KeyGrabber otherClient(xvfb_->display());
    ASSERT_TRUE(otherClient.grab({kMKey, kControlOptionCommand}));

    // Shared by both actions, so a count of 0 after typing M shows that neither of them ran.
    int fired = 0;
    manager_.registerHotkey(kPKey, kControlOptionCommand, counter(fired));
    manager_.registerHotkey(kMKey, kControlOptionCommand, counter(fired));
    EXPECT_EQ(manager_.nextID(), 3u);
    ASSERT_EQ(manager_.refs().size(), 1u);
    EXPECT_EQ(manager_.refs().begin()->first, 1u);
    EXPECT_EQ(manager_.actionCount(), 1u);

    xdotool("key ctrl+alt+super+m");
    test::processEventsFor(0.3);
    EXPECT_EQ(fired, 0);
}

// The second registration of a combination adds no ref, and the first keeps the key.
TEST_F(HotkeyManagerX11Test, OfTwoTilesWithOneBindingTheEarlierFires) {
    int first = 0, second = 0;
    manager_.registerHotkey(kAKey, 4096 | 512, counter(first));
    manager_.registerHotkey(kAKey, 4096 | 512, counter(second));
    EXPECT_EQ(manager_.refs().size(), 1u);
    xdotool("key ctrl+shift+a");
    EXPECT_TRUE(test::processEventsUntil([&] { return first == 1; }, 20));
    test::processEventsFor(0.2);
    EXPECT_EQ(second, 0);
}

TEST_F(HotkeyManagerX11Test, AfterUnregisteringAPressDoesNothing) {
    int fired = 0;
    manager_.registerHotkey(kF5Key, 0, counter(fired));
    xdotool("key F5");
    // Shows first that the key does fire, so that silence after unregistering means something.
    ASSERT_TRUE(test::processEventsUntil([&] { return fired == 1; }, 20));

    manager_.unregisterAllHotkeys();
    xdotool("key F5");
    test::processEventsFor(0.3);
    EXPECT_EQ(fired, 1);
    // The combination is free again for another client.
    X11KeyGrabber otherClient(xvfb_->display());
    EXPECT_TRUE(otherClient.grab({kF5Key, 0}));
}

// No server is expected at this display number. Construction still succeeds and grabs return
// false, and through the manager the failed registration uses up id 1. Outside the fixture, the
// application object has to be ensured here.
TEST(X11KeyGrabber, WithoutADisplayEveryGrabFails) {
    test::ensureCoreApplication();
    X11KeyGrabber grabber(":9999");
    EXPECT_FALSE(grabber.grab({kMKey, kControlOptionCommand}));
    QtMainQueue queue;
    HotkeyManager manager(grabber, queue);
    manager.registerHotkey(kMKey, kControlOptionCommand, [] {});
    EXPECT_TRUE(manager.refs().empty());
    EXPECT_EQ(manager.nextID(), 2u);
}

}  // namespace
}  // namespace qm
