/*
 * Sends synthetic key events to a KeyCaptureField and checks the binding and verdict it reports
 * for each. The fixture stands in for the two callbacks: one answers whether a combination is
 * available from a set the test fills, the other collects the captured keys. Both the field's
 * deferred focus and its other queued work depend on a manual queue, so nothing there happens
 * until a test runs it.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <set>

#include "KitApplication.h"
#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "ui/deck/KeyCaptureField.h"

namespace qm {
namespace {

class KeyCaptureFieldTest : public ::testing::Test {
  protected:
    // A QWidget can only be built once an application object exists, and the fixture holds one as
    // a member.
    static void SetUpTestSuite() { test::kitApplication(); }

    KeyCaptureFieldTest()
        : field(
              queue,
              [this](KeyCombination c) {
                  asked.push_back(c);
                  return taken.count(c) ? KeyAvailability::taken : KeyAvailability::available;
              },
              [this](const CapturedKey& key) { captured.push_back(key); }) {
        field.show();
    }

    // The queue is built on the clock, and the field's callbacks write to the containers, so the
    // field is declared last and destroyed first.
    ManualHostClock clock{100};
    ManualMainQueue queue{clock};
    std::set<KeyCombination> taken;
    std::vector<KeyCombination> asked;
    std::vector<CapturedKey> captured;
    KeyCaptureField field;
};

TEST_F(KeyCaptureFieldTest, EachPressIsABindingWithAVerdict) {
    constexpr auto Ctrl = Qt::ControlModifier, Alt = Qt::AltModifier, Shift = Qt::ShiftModifier,
                   Super = Qt::MetaModifier;
    // `mask` adds 256 for Super, 512 for Shift, 2048 for Alt and 4096 for Ctrl: Super with Shift
    // is 768, and Ctrl, Alt and Super together are 6400. The keypad flag adds nothing. Zero is a
    // real key code, the one for A, so a key without a code is reported as 0xffff with "?" as its
    // name.
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::uint32_t keyCode;
        std::uint32_t mask;
        std::string display;
        CaptureVerdict verdict;
    };
    const std::vector<Case> cases = {
        {"F5 alone", Qt::Key_F5, {}, 96, 0, "F5", CaptureVerdict::accepted},
        {"Super Shift K", Qt::Key_K, Super | Shift, 40, 768, "⇧⌘K", CaptureVerdict::accepted},
        {"Ctrl Alt Super M", Qt::Key_M, Ctrl | Alt | Super, 46, 6400, "⌃⌥⌘M",
         CaptureVerdict::accepted},
        {"A alone", Qt::Key_A, {}, 0, 0, "A", CaptureVerdict::needsModifier},
        {"Space alone", Qt::Key_Space, {}, 49, 0, "Space", CaptureVerdict::needsModifier},
        {"Return alone", Qt::Key_Return, {}, 36, 0, "↩", CaptureVerdict::needsModifier},
        {"Escape alone", Qt::Key_Escape, {}, 53, 0, "⎋", CaptureVerdict::needsModifier},
        {"F1 on the keypad", Qt::Key_F1, Qt::KeypadModifier, 122, 0, "F1",
         CaptureVerdict::accepted},
        {"Alt K shows the plain letter", Qt::Key_K, Alt, 40, 2048, "⌥K", CaptureVerdict::accepted},
        {"Ctrl Insert", Qt::Key_Insert, Ctrl, 0xffff, 4096, "⌃?", CaptureVerdict::notAHotKey},
        {"a combination another program holds", Qt::Key_J, Ctrl | Shift, 38, 4608, "⌃⇧J",
         CaptureVerdict::taken},
    };
    // Matches only the last row, so the rows before it show that a verdict of taken depends on the
    // combination and not on the modifiers.
    taken.insert({38, 4608});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        captured.clear();
        QTest::keyClick(&field, c.key, c.modifiers);
        // Refused presses are reported too, once each, with their verdict; a function key passes
        // without a modifier while letters, Space, Return and Escape do not.
        ASSERT_EQ(captured.size(), 1u);
        EXPECT_EQ(captured[0].binding.keyCode, c.keyCode);
        EXPECT_EQ(captured[0].binding.carbonModifiers, c.mask);
        EXPECT_EQ(captured[0].binding.display, c.display);
        EXPECT_EQ(captured[0].verdict, c.verdict);
    }
    EXPECT_EQ(refusalLine({{38, 4608, "⌃⇧J"}, CaptureVerdict::taken}),
              "⌃⇧J is taken by another program.");
}

TEST_F(KeyCaptureFieldTest, ModifierKeysAloneReportNothingAndShortcutsAreClaimed) {
    QTest::keyPress(&field, Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyPress(&field, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(captured.empty());
    QKeyEvent overrideEvent(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier);
    // Events start out accepted, so the flag is cleared first; finding it set afterwards proves
    // the field did it. Accepting a ShortcutOverride makes Qt deliver the key as an ordinary press
    // instead of triggering a shortcut such as a default button.
    overrideEvent.ignore();
    QCoreApplication::sendEvent(&field, &overrideEvent);
    EXPECT_TRUE(overrideEvent.isAccepted());
}

TEST_F(KeyCaptureFieldTest, TheFieldTakesTheFocusOneQueueTurnAfterItIsShown) {
    QWidget window;
    auto* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    // Empty callbacks are enough here because no key is pressed. The window owns both children.
    auto* field2 = new KeyCaptureField(queue, {}, {}, &window);
    window.show();
    other->setFocus();
    window.activateWindow();
    EXPECT_FALSE(field2->hasFocus());
    queue.runDue();
    // focusWidget() names the child the window would give the focus to, so the check does not
    // depend on the platform having activated the window.
    EXPECT_EQ(window.focusWidget(), field2);
}

}  // namespace
}  // namespace qm
