/*
 * Works the small kit controls through their own buttons and setters and checks two things: the
 * state they show and the signals they send. The shared rule is that a value set by code stays
 * silent while a user's move is reported. Opening and closing a group takes time, so that test
 * runs the event loop until the state is reached.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include "KitApplication.h"
#include "QtEvents.h"
#include "ui/kit/Collapsible.h"
#include "ui/kit/SegmentedPicker.h"
#include "ui/kit/SliderRow.h"
#include "ui/kit/Stepper.h"

namespace qm {
namespace {

TEST(KitControlsTest, ACollapsibleStartsClosedAndShowsItsContentOnlyWhileOpen) {
    test::kitApplication();
    auto* content = new QLabel("inside");
    Collapsible group("Group", content);
    group.show();
    EXPECT_FALSE(group.expanded());
    EXPECT_TRUE(content->isHidden());
    group.header()->click();
    EXPECT_TRUE(group.expanded());
    // Opening unhides the content at once, while openness is still on its way to 1. Closing is the
    // reverse: the content is hidden when openness has come down to 0.
    EXPECT_FALSE(content->isHidden());
    ASSERT_TRUE(test::processEventsUntil([&] { return group.openness() == 1; }, 2));
    group.header()->click();
    ASSERT_TRUE(test::processEventsUntil([&] { return content->isHidden(); }, 2));
    EXPECT_EQ(group.openness(), 0);
}

TEST(KitControlsTest, ShownValuesAreNotSentAndAHeldSliderIsLeftAlone) {
    test::kitApplication();
    SliderRow row("Level", -1, 1, 40);
    std::vector<double> sent;
    QObject::connect(&row, &SliderRow::moved, [&](double v) { sent.push_back(v); });
    row.setValue(0.5);
    EXPECT_EQ(row.slider()->value(), sliderPosition(0.5, -1, 1));
    row.setValue(7);  // outside: the nearer end
    EXPECT_EQ(row.slider()->value(), kSliderSteps);
    // While the slider is held, a value from outside must not pull it away, so -1 is ignored and
    // the slider stays at its top end.
    row.slider()->setSliderDown(true);
    row.setValue(-1);
    EXPECT_EQ(row.slider()->value(), kSliderSteps);
    row.slider()->setValue(0);
    row.slider()->setSliderDown(false);
    // The three setValue calls on the row sent nothing. The one report comes from moving the
    // slider itself to position 0, the low end, which is -1.
    EXPECT_EQ(sent, (std::vector<double>{-1}));

    SegmentedPicker picker({"One", "Two"});
    std::vector<int> chosen;
    QObject::connect(&picker, &SegmentedPicker::chosen, [&](int i) { chosen.push_back(i); });
    EXPECT_EQ(picker.current(), 0);
    picker.setCurrent(1);
    EXPECT_EQ(picker.current(), 1);
    picker.button(0)->click();
    EXPECT_EQ(chosen, (std::vector<int>{0}));
}

// The range is 5 to 120 in steps of 5. From 115 one click reaches 120 and turns the up button off.
// Setting -3 lands on 5 without a report, and the next click gives 10, so 120 and 10 are sent.
TEST(KitControlsTest, AStepperStopsAtItsEndsAndSendsOnlyMoves) {
    test::kitApplication();
    Stepper stepper(5, 120, 5, 30);
    std::vector<double> sent;
    QObject::connect(&stepper, &Stepper::changed, [&](double v) { sent.push_back(v); });
    stepper.setValue(115);
    EXPECT_TRUE(sent.empty());
    stepper.upButton()->click();
    EXPECT_EQ(stepper.value(), 120);
    EXPECT_FALSE(stepper.upButton()->isEnabled());
    EXPECT_TRUE(stepper.downButton()->isEnabled());
    stepper.setValue(-3);
    EXPECT_EQ(stepper.value(), 5);
    EXPECT_FALSE(stepper.downButton()->isEnabled());
    stepper.upButton()->click();
    EXPECT_EQ(sent, (std::vector<double>{120, 10}));
}

}  // namespace
}  // namespace qm
