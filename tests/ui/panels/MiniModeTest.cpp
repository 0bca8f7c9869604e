/*
 * Checks the small floating panel that stands in for the main windows: which windows it hides and
 * restores, its saved position, its status lights, its deck grid and its monitor. The fixture
 * builds a controller on a hand-driven clock and queue and gives it a recording set of actions,
 * which it keeps watching through a raw pointer. Tests change state through those actions, the
 * streaming engine or the deck store and then look up the panel's widgets by object name. The
 * panel and its widgets exist after the first enter(), so that call comes before any lookup.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "KitApplication.h"
#include "QtEvents.h"
#include "RecordingMiniActions.h"
#include "TempDir.h"
#include "base/MainQueue.h"
#include "base/Settings.h"
#include "control/deck/DeckStore.h"
#include "outputs/StreamingEngine.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "ui/kit/Theme.h"
#include "ui/panels/FloatingPanel.h"
#include "ui/panels/MiniDeckGrid.h"
#include "ui/panels/MiniModeActions.h"
#include "ui/panels/MiniModeController.h"
#include "ui/panels/MiniModeView.h"
#include "ui/panels/StatusLight.h"

namespace qm {
namespace {

using test::RecordingMiniActions;

class MiniModeTest : public ::testing::Test {
  protected:
    // Must run at suite level: the fixture's constructor already builds a controller, which is
    // earlier than SetUp() would be called.
    static void SetUpTestSuite() { test::kitApplication(); }
    MiniModeTest() { mini = makeController(); }
    // The controller goes first, while the windows it may have hidden still exist. The windows
    // have no parent, so they are deleted by hand.
    ~MiniModeTest() override {
        mini.reset();
        for (QWidget* w : windows) delete w;
    }

    // Ownership of the recording moves into the controller and actions keeps a plain view of it.
    // Each call repoints actions to the newest controller's recording, so it is valid as long as
    // that controller lives.
    std::unique_ptr<MiniModeController> makeController() {
        auto made = std::make_unique<MiniModeController>(settings, queue, clock);
        auto recording = std::make_unique<RecordingMiniActions>(decks, streaming);
        actions = recording.get();
        made->setActions(std::move(recording));
        return made;
    }
    // Makes a parentless top-level window. Title, visibility and the tool flag are the properties
    // the tests vary.
    QWidget* window(const QString& title, bool visible, Qt::WindowFlags flags = {}) {
        auto* w = new QWidget(nullptr, flags);
        w->setWindowTitle(title);
        w->resize(200, 100);
        w->setVisible(visible);
        windows.push_back(w);
        return w;
    }
    // Looks a widget up by object name and type below the panel's view; null when either does not
    // match.
    template <class T = QWidget>
    T* control(const char* name) {
        return mini->view()->findChild<T*>(name);
    }

    test::TempDir dir;
    Settings settings{dir / "preferences.json"};
    ManualHostClock clock{1000};
    // Work posted here waits until a test calls runDue(), which lets the state before and after a
    // posted step be checked separately.
    ManualMainQueue queue{clock};
    DeckStore decks{settings, dir / "decks.json"};
    InMemoryKeychain keychain;
    StreamingEngine streaming{keychain, queue, [] { return nullptr; }};
    RecordingMiniActions* actions = nullptr;
    std::unique_ptr<MiniModeController> mini;
    std::vector<QWidget*> windows;
};

// The windows differ in one respect each: "Studio" has another title, the chat window is already
// hidden and the tools bar is a Qt::Tool. Just the two visible ordinary windows titled
// "Quillmarrow…" may vanish and return. The chat window must stay hidden on exit, so the
// controller has to remember what it hid and not show everything.
TEST_F(MiniModeTest, EntryHidesOnlyTheVisibleStudioWindowsAndExitBringsThemBackInOrder) {
    QWidget* main = window("Quillmarrow", true);
    QWidget* studio = window("Studio", true);
    QWidget* hiddenChat = window("Chat — Quillmarrow", false);
    QWidget* bar = window("Quillmarrow tools", true, Qt::Tool);
    QWidget* second = window("Quillmarrow 2", true);

    // No panel is built until the first entry.
    EXPECT_FALSE(mini->panel());
    mini->enter();
    ASSERT_TRUE(mini->panel());
    EXPECT_TRUE(mini->isActive());
    EXPECT_TRUE(mini->panel()->isVisible());
    EXPECT_EQ(mini->panel()->windowTitle(), "Quillmarrow");
    EXPECT_TRUE(mini->panel()->windowFlags() & Qt::Tool);
    EXPECT_GE(mini->panel()->width(), 336);
    EXPECT_GE(mini->panel()->height(), 420);
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(second->isVisible());
    EXPECT_TRUE(studio->isVisible());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(hiddenChat->isVisible());

    mini->exit();
    EXPECT_FALSE(mini->isActive());
    EXPECT_FALSE(mini->panel()->isVisible());
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(hiddenChat->isVisible());
    // The last one brought forward ends active.
    EXPECT_TRUE(
        test::processEventsUntil([&] { return QApplication::activeWindow() == second; }, 5));
}

TEST_F(MiniModeTest, WithNothingRememberedExitBringsTheFirstNonToolWindowForward) {
    window("Quillmarrow tools", true, Qt::Tool);
    QWidget* first = window("Library", true);
    QWidget* other = window("Other", true);
    // Both are hidden before entry, so there is nothing to remember. The tool window was created
    // first and would be the one brought forward if its flag were ignored.
    first->hide();
    other->hide();
    mini->enter();
    mini->exit();
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(other->isVisible());
    EXPECT_TRUE(test::processEventsUntil([&] { return QApplication::activeWindow() == first; }, 5));
}

TEST_F(MiniModeTest, TheCloseButtonLeavesAndAToggleComesBackWithTheSamePanelInPlace) {
    QWidget* main = window("Quillmarrow", true);
    mini->enter();
    FloatingPanel* panel = mini->panel();
    panel->move(300, 240);
    const QRect frame = panel->geometry();
    panel->close();
    // Leaving is deferred out of the close event: the mode still counts as active until the queue
    // runs the posted exit.
    EXPECT_TRUE(mini->isActive());  // the exit waits for the main queue
    queue.runDue();
    EXPECT_FALSE(mini->isActive());
    EXPECT_TRUE(main->isVisible());
    mini->enter();
    // The panel is hidden on exit and not destroyed, so the same object and its geometry come
    // back.
    EXPECT_EQ(mini->panel(), panel);
    EXPECT_EQ(panel->geometry(), frame);

    // A rebuilt controller restores the saved frame.
    mini->exit();
    // The new controller is built on the same settings object, which is what carries the frame
    // across. The old panel is gone after this line, so the local panel pointer must not be used
    // any more.
    mini = makeController();
    mini->enter();
    EXPECT_EQ(mini->panel()->geometry(), frame);
}

TEST_F(MiniModeTest, TheLightsFollowRecordingAndLiveDestinations) {
    mini->enter();
    auto* rec = control<StatusLight>("rec");
    auto* live = control<StatusLight>("live");
    ASSERT_TRUE(rec && live);
    EXPECT_FALSE(rec->isOn());
    EXPECT_FALSE(live->isOn());
    actions->setRecording(true);
    // Read with no event processing in between, so the light has to follow the change directly.
    EXPECT_TRUE(rec->isOn());
    EXPECT_EQ(rec->dotColor(), themeColor(ThemeColor::red));
    // One id is used for both states, so the error replaces the live state and leaves no live
    // destination.
    const auto destination = Uuid::generate();
    streaming.setState(destination, StreamState::live(std::chrono::system_clock::now()));
    EXPECT_TRUE(live->isOn());
    EXPECT_EQ(live->dotColor(), themeColor(ThemeColor::purple));
    streaming.setState(destination, StreamState::error("refused"));
    EXPECT_FALSE(live->isOn());
    actions->setRecording(false);
    EXPECT_FALSE(rec->isOn());

    QTest::mouseClick(control<QToolButton>("back"), Qt::LeftButton);
    // The button reports to the actions, where the recording just counts the request.
    EXPECT_EQ(actions->toggles, 1);
    EXPECT_EQ(control<QToolButton>("back")->toolTip(), "Back to the full app (⌃⌥⌘M)");
}

TEST_F(MiniModeTest, TheActiveShowsTilesFireAndAnEmptyShowGivesTheHint) {
    decks.setDecks({});
    mini->enter();
    ASSERT_TRUE(control<QLabel>("deckHint"));
    EXPECT_EQ(control<QLabel>("deckHint")->text(), "Add tiles to your deck — they show up here.");

    decks.addDeck("Show 1");
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Replaced widgets linger until their deferred deletion runs, and findChild() would still find
    // them. Flushing makes sure the hint seen next belongs to the current content.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(control<QLabel>("deckHint"));
    decks.addTile(DeckAction::plain(DeckAction::Case::take), "Take it");
    decks.addTile(DeckAction::plain(DeckAction::Case::cut), "Cut");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(control<QLabel>("deckHint"));
    auto* grid = control<MiniDeckGrid>("deckGrid");
    ASSERT_TRUE(grid);
    const auto& tiles = decks.activeDeck()->tiles;
    // Each tile's button carries the tile's id as its object name.
    auto* second = grid->findChild<QPushButton*>(QString::fromStdString(tiles[1].id.toString()));
    // A medium tile spans two cells and the gap between them: 2 × 44 + 6 = 94. The second one
    // starts after two cells and two gaps: 2 × (44 + 6) = 100.
    ASSERT_TRUE(second);
    // Two medium tiles side by side on 44-point cells with 6-point gaps.
    EXPECT_EQ(second->geometry(), QRect(100, 0, 94, 94));
    QTest::mouseClick(second, Qt::LeftButton);
    ASSERT_EQ(actions->fired.size(), 1u);
    EXPECT_EQ(actions->fired[0], tiles[1]);
    // Six columns take 6 × 44 + 5 × 6 = 294 and seven would take 344, so 316 gives six. At 100 two
    // would fit, yet the answer is 4, so a narrow width does not shrink the grid to what fits.
    EXPECT_EQ(MiniDeckGrid::columnsFor(316, 44, 6), 6);
    EXPECT_EQ(MiniDeckGrid::columnsFor(100, 44, 6), 4);
}

TEST_F(MiniModeTest, TheMonitorShowsTheProgramFrame) {
    // The three channels get different values, so a mix-up of blue and red on the way to the
    // screen would show.
    auto frame = PixelBuffer::create(1920, 1080);
    for (int y = 0; y < frame->height(); ++y) {
        auto* row = frame->row(y);
        for (int x = 0; x < frame->width(); ++x) {
            row[x * 4 + 0] = 0x20;  // B
            row[x * 4 + 1] = 0xc0;  // G
            row[x * 4 + 2] = 0x40;  // R
            row[x * 4 + 3] = 0xff;
        }
    }
    actions->program = frame;
    mini->enter();
    auto* monitor = control("monitor");
    ASSERT_TRUE(monitor);
    // 16:9 at a width of 316 is 177.75 high, rounded up to 178.
    EXPECT_EQ(monitor->size(), QSize(316, 178));
    const QImage image = monitor->grab().toImage();
    const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
    // A tolerance of 4 per channel leaves room for rounding while the frame is scaled and drawn.
    EXPECT_NEAR(qRed(centre), 0x40, 4);
    EXPECT_NEAR(qGreen(centre), 0xc0, 4);
    EXPECT_NEAR(qBlue(centre), 0x20, 4);
}

}  // namespace
}  // namespace qm
