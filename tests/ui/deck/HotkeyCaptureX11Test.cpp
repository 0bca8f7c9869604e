/*
 * Records a deck tile's hot key through the real settings sheet on a private Xvfb display, then
 * presses it and watches the switcher. The suite owns the server and the one QApplication; each
 * test builds its own model around an X11KeyGrabber connected to the same display. Keys come from
 * xdotool, and pumpUntil turns both the Qt event loop and the model's manual queue until the
 * effect shows. The test first follows a combination from recording to saving to cutting, then has
 * a second grabber hold another combination and checks that the sheet refuses it.
 */
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <xcb/xcb_keysyms.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "AppModelFixture.h"
#include "ChildProcess.h"
#include "QtEvents.h"
#include "XvfbServer.h"
#include "control/deck/DeckStore.h"
#include "control/hotkeys/HotkeyManager.h"
#include "platform/hotkeys/X11KeyGrabber.h"
#include "platform/x11/X11Connection.h"
#include "switcher/SwitcherEngine.h"
#include "ui/deck/KeyCaptureField.h"
#include "ui/deck/StudioDeckServices.h"
#include "ui/deck/TileSettingsSheet.h"

namespace qm {
namespace {

// The second number is the modifier mask: 4096 for Ctrl plus 512 for Shift gives 4608. The first
// is the model's own key code for the letter, the same 40 and 38 that KeyCaptureFieldTest expects
// for K and J.
constexpr KeyCombination kCtrlShiftK{40, 4608};
constexpr KeyCombination kCtrlShiftJ{38, 4608};

// A CUT tile's hot key recorded and then pressed on a private X server, with Qt on xcb and the
// model's real key grabber, typed with xdotool as a user would.
class HotkeyCaptureX11Test : public ::testing::Test {
  protected:
    // Leaves both pointers null when a tool is absent, so SetUp can skip each test. The
    // environment must be set before the QApplication is constructed, because Qt picks its
    // platform plugin and display there.
    static void SetUpTestSuite() {
        if (!test::isInstalled("Xvfb") || !test::isInstalled("xdotool")) return;
        xvfb_ = new test::XvfbServer();
        if (!xvfb_->isRunning()) return;
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", QByteArray::fromStdString(xvfb_->display()));
        // QApplication keeps references to argc and argv, so they are static and outlive this
        // function.
        static int argc = 1;
        static char name[] = "ui_deck_x11_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        // The application goes first, while the server its xcb connection talks to is still
        // running.
        delete app_;
        app_ = nullptr;
        delete xvfb_;
        xvfb_ = nullptr;
    }
    void SetUp() override {
        if (!test::isInstalled("Xvfb") || !test::isInstalled("xdotool"))
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        ASSERT_TRUE(xvfb_ && xvfb_->isRunning()) << "Xvfb did not start";
        grabber_ = std::make_unique<X11KeyGrabber>(xvfb_->display());
        // The fixture gets a plain pointer and grabber_ keeps the ownership, so the grabber is set
        // before build() makes the model and has to outlive it.
        f.grabber = grabber_.get();
        f.build();
    }
    // Work posted to the model's queue does not run from the Qt event loop, so the due items are
    // run before every check of the condition.
    bool pumpUntil(const std::function<bool()>& done) {
        return test::processEventsUntil(
            [&] {
                f.queue.runDue();
                return done();
            },
            10);
    }
    void xdotool(const std::string& arguments) {
        test::runCommandOutput("env DISPLAY=" + xvfb_->display() + " xdotool " + arguments, 10);
    }
    // Opens the sheet for a tile and returns it with its capture field focused. xdotool types into
    // whichever window has the X focus, so the sheet's window is focused explicitly before
    // recording starts. The field takes the focus one queue turn after it is shown, which is why
    // the click is followed by a second wait.
    std::unique_ptr<TileSettingsSheet> recordingSheet(const DeckTile& tile) {
        AppModel& model = *f.model;
        auto sheet = std::make_unique<TileSettingsSheet>(
            studioDeckServices(
                {model.deck(), model.deckStore(), model.audioMixer(), model.cues(),
                 model.fireStore(), model.overlayStore(), model.hotkeys(), model.engineHandle()},
                f.queue, f.clock),
            tile, "CUT");
        sheet->show();
        EXPECT_TRUE(pumpUntil([&] { return sheet->isVisible(); }));
        xdotool("windowfocus --sync " + std::to_string(sheet->winId()));
        sheet->recordButton()->click();
        EXPECT_TRUE(pumpUntil([&] { return sheet->captureField()->hasFocus(); }));
        return sheet;
    }

    static test::XvfbServer* xvfb_;
    static QApplication* app_;
    // Declared before the fixture: members are destroyed in reverse order, so the model is gone
    // before the grabber it points to.
    std::unique_ptr<X11KeyGrabber> grabber_;
    test::AppModelFixture f;
};

test::XvfbServer* HotkeyCaptureX11Test::xvfb_ = nullptr;
QApplication* HotkeyCaptureX11Test::app_ = nullptr;

TEST_F(HotkeyCaptureX11Test, ARecordedKeyCutsAndAKeyAnotherProgramHoldsIsRefused) {
    DeckStore& decks = f.model->deckStore();
    decks.addTile(DeckAction::plain(DeckAction::Case::cut));
    {
        // The braces destroy this sheet before the combination is pressed again, so the second
        // press cannot land in its capture field.
        auto sheet = recordingSheet(decks.activeDeck()->tiles.back());
        xdotool("key ctrl+shift+k");
        ASSERT_TRUE(pumpUntil([&] { return sheet->draft().hotkey.has_value(); }));
        EXPECT_EQ(sheet->draft().hotkey->display, "⌃⇧K");
        sheet->saveButton()->click();
    }
    ASSERT_EQ(decks.activeDeck()->tiles.back().hotkey,
              (HotkeyBinding{kCtrlShiftK.keyCode, kCtrlShiftK.modifiers, "⌃⇧K"}));
    // Saving the tile and registering its key are separate steps. Pressing before the combination
    // is listed among the manager's references could reach nobody, so the test waits for it.
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& [id, combination] : f.model->hotkeys().refs())
            if (combination == kCtrlShiftK) return true;
        return false;
    }));

    const Uuid preview = f.model->switcher().previewScene().id;
    // Program and preview must differ beforehand, or the comparison after the key press would hold
    // without any cut.
    ASSERT_NE(f.model->switcher().programScene().id, preview);
    xdotool("key ctrl+shift+k");
    EXPECT_TRUE(pumpUntil([&] { return f.model->switcher().programScene().id == preview; }));

    // Stays alive to the end of the test, so the combination is still held while the sheet asks
    // for it.
    X11KeyGrabber otherProgram(xvfb_->display());
    ASSERT_TRUE(otherProgram.grab(kCtrlShiftJ));
    decks.addTile(DeckAction::plain(DeckAction::Case::take));
    auto sheet = recordingSheet(decks.activeDeck()->tiles.back());
    // The server hands a held combination to its holder, so the press is given to the field as
    // Qt would deliver it, with this keyboard's key code for J.
    const auto x = X11Connection::open(xvfb_->display());
    ASSERT_TRUE(x);
    // Asks the server which physical key gives j instead of assuming a layout. The returned list
    // ends with a zero code, so a non-zero first entry means the key exists. Both the list and the
    // symbol table belong to the caller and are freed below, once the event has copied the code.
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc((*x)->get());
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, XK_j);
    ASSERT_TRUE(codes && codes[0]);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier, codes[0],
                    XK_J, 0, QString());
    free(codes);
    xcb_key_symbols_free(symbols);
    QCoreApplication::sendEvent(sheet->captureField(), &press);
    ASSERT_TRUE(sheet->refusal()->isVisible());
    EXPECT_EQ(sheet->refusal()->text(), "⌃⇧J is taken by another program.");
    // A refusal leaves recording open and the draft without a key, so saving now stores no hot key
    // on the tile.
    EXPECT_TRUE(sheet->captureField()->isVisible());
    sheet->saveButton()->click();
    EXPECT_FALSE(decks.activeDeck()->tiles.back().hotkey);
}

}  // namespace
}  // namespace qm
