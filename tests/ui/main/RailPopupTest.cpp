/*
 * Checks where a rail popup lands relative to its button and the usable screen area. A table feeds
 * plain rectangles to railPopupGeometry, then two tests open real popups with showRailPopup: one
 * that must flip above its button, and one too tall for the screen that must scroll.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include "KitApplication.h"
#include "ui/main/RailPopup.h"

namespace qm {
namespace {

TEST(RailPopupGeometry, APopupStaysOnTheScreenBelowOrAboveItsButton) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize popover(302, 422);
    struct Case {
        const char* name;
        QRect button;
        QSize size;
        QRect available;
        QRect expected;
    };
    // Rectangles are x, y, width, height. Below means y = button y + height: 200 + 24 = 224, and
    // 634 + 24 + 422 = 1080 just fits. At 760 it would end at 1206, so it flips to 760 - 422 =
    // 338. With no room on either side the roomier one wins and the popup is pushed back inside:
    // 376 below against 200 above gives 600 - 422 = 178. Sideways it is clamped, as in 1920 - 302
    // = 1618, and an oversized popup is cut to the screen's size.
    const Case cases[] = {
        {"room below", {100, 200, 40, 24}, popover, screen, {100, 224, 302, 422}},
        {"exactly room below", {100, 634, 40, 24}, popover, screen, {100, 658, 302, 422}},
        {"no room below flips above", {1600, 760, 40, 24}, popover, screen, {1600, 338, 302, 422}},
        {"off the right side", {1800, 200, 40, 24}, popover, screen, {1618, 224, 302, 422}},
        {"off the left of a second screen",
         {1900, 100, 40, 24},
         popover,
         {1920, 0, 1280, 800},
         {1920, 124, 302, 422}},
        {"no room either side, more below",
         {100, 200, 40, 24},
         popover,
         {0, 0, 800, 600},
         {100, 178, 302, 422}},
        {"no room either side, more above",
         {100, 360, 40, 24},
         popover,
         {0, 0, 800, 600},
         {100, 0, 302, 422}},
        {"taller than the screen",
         {100, 300, 40, 24},
         {302, 900},
         {0, 0, 800, 600},
         {100, 0, 302, 600}},
        {"wider than the screen",
         {10, 10, 40, 24},
         {1000, 100},
         {0, 0, 800, 600},
         {0, 34, 800, 100}},
        {"screen below a panel",
         {100, 40, 40, 24},
         popover,
         {0, 32, 1920, 1048},
         {100, 64, 302, 422}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = railPopupGeometry(c.button, c.size, c.available);
        EXPECT_EQ(placed, c.expected);
        EXPECT_TRUE(c.available.contains(placed));
    }
}

// The record-settings popover's size, under a button near the bottom of the real screen.
TEST(RailPopupGeometry, ThePopupOfAButtonAtTheBottomOfTheScreenOpensAboveIt) {
    test::kitApplication();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QPushButton button("Settings");
    // The button's top is 60 above the lower edge and the button is 24 high, so 36 remain beneath
    // it, far less than the 422 needed.
    button.setGeometry(available.x() + 40, available.y() + available.height() - 60, 80, 24);
    button.show();
    // The popup is placed from the button's position on screen, so the window has to be up first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    auto* content = new QWidget;
    content->setFixedSize(302, 422);
    // QPointer turns null if the popup is deleted, so later checks cannot reach a dangling
    // pointer.
    QPointer<QFrame> popup = showRailPopup(button, content);
    ASSERT_TRUE(popup);
    EXPECT_TRUE(available.contains(popup->geometry()));
    // QRect::bottom() is y + height - 1, so a popup that ends flush with the button reports one
    // less than the button's top.
    EXPECT_LE(popup->geometry().bottom(), button.mapToGlobal(QPoint(0, 0)).y());
    // Content that fits is shown without a scroll area around it.
    EXPECT_EQ(popup->findChild<QScrollArea*>(), nullptr);
    popup->close();
}

TEST(RailPopupGeometry, APopupTallerThanTheScreenScrollsItsContent) {
    test::kitApplication();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QPushButton button("Stream");
    button.setGeometry(available.x() + 40, available.y() + 40, 80, 24);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    auto* content = new QWidget;
    // 200 more than the usable height, so it cannot fit on any screen, whatever its size.
    content->setFixedSize(302, available.height() + 200);
    QPointer<QFrame> popup = showRailPopup(button, content);
    ASSERT_TRUE(popup);
    EXPECT_TRUE(available.contains(popup->geometry()));
    auto* scroll = popup->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    // The content itself becomes the scroll area's widget, and a QScrollArea owns its widget.
    EXPECT_EQ(scroll->widget(), content);
    popup->close();
}

}  // namespace
}  // namespace qm
