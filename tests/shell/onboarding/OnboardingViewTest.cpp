#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "OnboardingFixture.h"
#include "QtEvents.h"
#include "StudioSettingsFixture.h"
#include "shell/onboarding/ObButtons.h"
#include "shell/onboarding/OnboardingPalette.h"
#include "shell/onboarding/StepRow.h"

namespace qm {
namespace {

using Step = OnboardingStep;

enum class Action { continueButton, returnKey, skipButton, sourceRow, currentRow, reject, close };

void perform(test::OnboardingFixture& o, Action action) {
    OnboardingView& view = *o.view();
    switch (action) {
        case Action::continueButton:
            QTest::mouseClick(view.primaryButton(), Qt::LeftButton);
            break;
        case Action::returnKey:
            QTest::keyClick(o.sheet(), Qt::Key_Return);
            break;
        case Action::skipButton:
            QTest::mouseClick(view.skipButton(), Qt::LeftButton);
            break;
        case Action::sourceRow:
            QTest::mouseClick(view.stepRow(Step::source), Qt::LeftButton);
            break;
        case Action::currentRow:
            QTest::mouseClick(view.stepRow(view.step()), Qt::LeftButton);
            break;
        case Action::reject:
            o.sheet()->reject();
            break;
        case Action::close:
            o.sheet()->close();
            break;
    }
    test::OnboardingFixture::flushDeletes();
}

TEST(OnboardingNavigation, EachActionLeadsWhereItShould) {
    struct Case {
        const char* name;
        Step start;
        Action action;
        bool showing;  // the guide is still on screen
        Step step;
        bool back;
        bool skip;
        const char* primary;
    };
    const Case cases[] = {
        {"welcome, Continue", Step::welcome, Action::continueButton, true, Step::tour, true, true,
         "Continue"},
        {"welcome, Return", Step::welcome, Action::returnKey, true, Step::tour, true, true,
         "Continue"},
        {"ai, Continue", Step::ai, Action::continueButton, true, Step::source, true, false,
         "Start Mixing"},
        {"welcome, source row", Step::welcome, Action::sourceRow, true, Step::source, true, false,
         "Start Mixing"},
        {"tour, current row", Step::tour, Action::currentRow, true, Step::tour, true, true,
         "Continue"},
        {"source, Start Mixing", Step::source, Action::continueButton, false, {}, {}, {}, ""},
        {"source, Return", Step::source, Action::returnKey, false, {}, {}, {}, ""},
        {"tour, Skip", Step::tour, Action::skipButton, false, {}, {}, {}, ""},
        {"canvas, reject", Step::canvas, Action::reject, false, {}, {}, {}, ""},
        {"recording, close", Step::recording, Action::close, false, {}, {}, {}, ""},
    };
    // One studio for every row: a row that closes the guide is followed by a fresh guide and a
    // cleared flag.
    test::OnboardingFixture o;
    o.present();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        o.f.settings.setBool(settings_key::onboardingDone, false);
        o.f.settings.sync();
        o.model().settings().setShowOnboarding(true);
        ASSERT_TRUE(o.view());
        o.view()->goTo(c.start);
        perform(o, c.action);
        EXPECT_EQ(o.model().settings().showOnboarding(), c.showing);
        EXPECT_EQ(o.sheet() != nullptr, c.showing);
        EXPECT_EQ(o.storedFlag().value_or(false), !c.showing);
        if (!c.showing) continue;
        OnboardingView& view = *o.view();
        EXPECT_EQ(view.step(), c.step);
        EXPECT_EQ(view.backButton()->isVisible(), c.back);
        EXPECT_EQ(view.skipButton()->isVisible(), c.skip);
        EXPECT_EQ(view.primaryButton()->text().toStdString(), c.primary);
    }
}

TEST(OnboardingNavigation, JumpingToTheLastStepMarksEveryEarlierRowPassed) {
    test::OnboardingFixture o;
    o.present();
    perform(o, Action::sourceRow);
    for (Step step : kOnboardingSteps) {
        SCOPED_TRACE(int(step));
        EXPECT_EQ(o.view()->stepRow(step)->foreground(),
                  step == Step::source ? obAccent() : obText());
    }
}

TEST(OnboardingNavigation, BackStopsAtTheFirstStep) {
    test::kitApplication();
    test::StudioSettingsFixture f;
    OnboardingView view(
        f.build(), f.settings, [](Step) { return new QWidget; }, OnboardingView::Options{0, false});
    view.show();
    view.goTo(Step::tour);
    QTest::mouseClick(view.backButton(), Qt::LeftButton);
    EXPECT_EQ(view.step(), Step::welcome);
    EXPECT_FALSE(view.backButton()->isVisible());
    EXPECT_EQ(nextStep(Step::source), Step::source);
    EXPECT_EQ(previousStep(Step::welcome), Step::welcome);
    EXPECT_FALSE(stepFromRaw(8));
    EXPECT_FALSE(stepFromRaw(-1));
}

TEST(OnboardingNavigation, OnlyThePrimaryButtonIsTheDefault) {
    test::OnboardingFixture o;
    o.present();
    for (Step step : kOnboardingSteps) {
        o.view()->goTo(step);
        for (QPushButton* button : o.view()->findChildren<QPushButton*>()) {
            SCOPED_TRACE(button->text().toStdString());
            const bool primary = button == o.view()->primaryButton();
            EXPECT_EQ(button->isDefault(), primary);
            if (!primary) {
                EXPECT_FALSE(button->autoDefault());
            }
        }
    }
}

TEST(OnboardingNavigation, TheOldPageFadesOutOverTheNewOneAndGoes) {
    test::kitApplication();
    test::StudioSettingsFixture f;
    OnboardingView view(
        f.build(), f.settings, [](Step) { return new QWidget; }, OnboardingView::Options{});
    view.show();
    QCoreApplication::processEvents();
    const int children = int(view.children().size());
    QTest::mouseClick(view.primaryButton(), Qt::LeftButton);
    // The step changes at once; the picture of the old page lies over the new one a while.
    EXPECT_EQ(view.step(), Step::tour);
    EXPECT_EQ(view.primaryButton()->text(), "Continue");
    EXPECT_EQ(int(view.children().size()), children + 1);
    EXPECT_TRUE(test::processEventsUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return int(view.children().size()) == children;
        },
        20));
}

TEST(OnboardingStartUp, FreshSettingsOpenTheGuideAtWelcome) {
    test::OnboardingFixture o;
    EXPECT_TRUE(o.model().settings().showOnboarding());
    o.present();
    ASSERT_TRUE(o.view());
    EXPECT_EQ(o.view()->step(), Step::welcome);
    EXPECT_EQ(o.view()->stepRow(Step::welcome)->state(), StepRow::State::current);
    EXPECT_FALSE(o.view()->backButton()->isVisible());
    EXPECT_TRUE(o.view()->skipButton()->isVisible());
    EXPECT_EQ(o.view()->primaryButton()->text(), "Continue");
    EXPECT_EQ(o.view()->size(), OnboardingView::kSize);
}

TEST(OnboardingStartUp, WithTheFlagSetOnlyAnAskOpensItAndTheFlagStays) {
    test::OnboardingFixture o;
    o.f.settings.setBool(settings_key::onboardingDone, true);
    o.present();
    EXPECT_FALSE(o.model().settings().showOnboarding());
    EXPECT_FALSE(o.sheet());
    o.model().settings().setShowOnboarding(true);
    ASSERT_TRUE(o.view());
    EXPECT_EQ(o.view()->step(), Step::welcome);
    EXPECT_EQ(o.f.settings.boolValue(settings_key::onboardingDone), true);
}

TEST(OnboardingStartUp, AfterSkipTheNextStartShowsNoGuide) {
    test::OnboardingFixture o;
    o.present();
    o.view()->goTo(Step::tour);
    perform(o, Action::skipButton);
    o.sheets.reset();
    o.f.model.reset();
    EXPECT_FALSE(o.f.build().settings().showOnboarding());
}

}  // namespace
}  // namespace qm
