/*
 * Drives real key clicks through an event filter installed on the application and checks what its
 * handler is told. The handler receives a description of the press with the window and focus, and
 * its return value decides whether the press goes on to the focused widget. The static description
 * function is also called directly, without any event.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "shell/DeleteKeyFilter.h"

namespace qm {
namespace {

// One application for the suite, gone before the process's exit handlers run: the test
// library's input devices are its children and must not outlive Qt's own statics.
class DeleteKeyFilterTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { app = new QApplication(argc, argv); }
    static void TearDownTestSuite() {
        delete app;
        app = nullptr;
    }
    // QApplication keeps referring to argc and argv for its whole life, so they are statics and
    // not locals of the set-up function.
    static inline int argc = 1;
    static inline char name[] = "shell_delete_key_tests";
    static inline char* argv[] = {name, nullptr};
    static inline QApplication* app = nullptr;
};

TEST_F(DeleteKeyFilterTest, PressesReachTheHandlerOnceWithTheirWindowAndFocus) {
    QWidget main;
    main.setWindowTitle("Quillmarrow");
    auto* layout = new QVBoxLayout(&main);
    auto* canvas = new QWidget;
    canvas->setFocusPolicy(Qt::StrongFocus);
    auto* field = new QLineEdit;
    layout->addWidget(canvas);
    layout->addWidget(field);

    std::vector<DeleteKeyPress> presses;
    // Captured by reference, so the test can change the handler's answer between clicks without
    // making a new filter.
    bool consume = true;
    DeleteKeyFilter filter(
        [&](const DeleteKeyPress& press) {
            presses.push_back(press);
            return consume;
        },
        &main);
    app->installEventFilter(&filter);
    main.show();
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Delete);
    QTest::keyClick(canvas, Qt::Key_Backspace);
    QTest::keyClick(canvas, Qt::Key_A);
    // Three clicks give two presses: Delete and Backspace are reported once each, and the letter A
    // not at all.
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].keyCode, DeleteKeyPress::kForwardDelete);
    EXPECT_EQ(presses[1].keyCode, DeleteKeyPress::kDelete);
    EXPECT_EQ(presses[0].keyWindowTitle, "Quillmarrow");
    EXPECT_TRUE(presses[0].keyWindowIsMain);
    EXPECT_FALSE(presses[0].focusInTextInput);

    // A press the handler passes on still edits the text field.
    consume = false;
    field->setFocus();
    field->setText("ab");
    // Puts the cursor after "ab" without selecting, so that Backspace removes just the "b".
    field->end(false);
    QTest::keyClick(field, Qt::Key_Backspace);
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_TRUE(presses[2].focusInTextInput);
    EXPECT_EQ(field->text(), "a");

    // A consumed press does not reach the field.
    consume = true;
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "a");
    app->removeEventFilter(&filter);
}

TEST_F(DeleteKeyFilterTest, OtherWindowsAreNotTheMainOne) {
    QWidget main, studio;
    studio.setWindowTitle("Studio");
    const auto press = DeleteKeyFilter::describe(Qt::Key_Delete, &studio, &studio, &main);
    ASSERT_TRUE(press);
    EXPECT_EQ(press->keyWindowTitle, "Studio");
    EXPECT_FALSE(press->keyWindowIsMain);
    // A key other than the delete keys yields an empty result, here for Escape.
    EXPECT_FALSE(DeleteKeyFilter::describe(Qt::Key_Escape, &studio, &studio, &main));
}

}  // namespace
}  // namespace qm
