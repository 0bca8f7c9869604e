/*
 * Checks the studio's settings on their own: a change must reach the preferences file, the engine
 * hooks and the listeners. The fixture stands in for the surroundings, recording the canvas sizes
 * and replay configurations it is handed, so a test can see what was applied and how often. Values
 * written before build() play the part of an earlier run, and values changed afterwards go through
 * the setters. The onboarding flag has its own signal and its own test.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <functional>

#include "StudioSettingsFixture.h"

namespace qm {
namespace {

using Replay = test::StudioSettingsFixture::Replay;

// Each case makes one change and then looks at the stored value, and where it applies at what was
// passed on or what the getter now returns.
TEST(StudioSettings, EachChangeIsStoredAtOnceAppliedAndAnnouncedOnce) {
    struct Case {
        const char* name;
        std::function<void(StudioSettings&)> change;
        std::function<void(const test::StudioSettingsFixture&)> check;
    };
    const Case cases[] = {
        {"vertical canvas", [](StudioSettings& s) { s.setEditCanvas(EditCanvas::vertical); },
         [](const test::StudioSettingsFixture& f) {
             EXPECT_EQ(f.settings.stringValue(settings_key::editCanvas), "vertical");
             EXPECT_EQ(f.studio->editCanvas(), EditCanvas::vertical);
         }},
        {"horizontal sync off", [](StudioSettings& s) { s.setLayoutSyncHorizontal(false); },
         [](const test::StudioSettingsFixture& f) {
             EXPECT_EQ(f.settings.boolValue(settings_key::layoutSyncH), false);
             // Only the horizontal switch was turned off, so the vertical one must keep its
             // default of on.
             EXPECT_TRUE(f.studio->layoutSyncVertical());
         }},
        {"ink fade", [](StudioSettings& s) { s.setPresenterInkFadeMinutes(5); },
         [](const test::StudioSettingsFixture& f) {
             EXPECT_EQ(f.settings.intValue(settings_key::presenterInkFade), 5);
             EXPECT_EQ(f.studio->presenterInkFadeMinutes(), 5);
         }},
        {"4K canvas", [](StudioSettings& s) { s.setCanvasSize(CanvasSize::uhd4k); },
         [](const test::StudioSettingsFixture& f) {
             EXPECT_EQ(f.settings.stringValue(settings_key::canvasSize), "uhd4k");
             EXPECT_EQ(f.canvasSizes, (std::vector<std::pair<int, int>>{{3840, 2160}}));
             // A new canvas size also configures the replay again, because the replay is given the
             // frame size: the defaults, on and 60 seconds, are sent along with 3840 by 2160.
             EXPECT_EQ(f.replays, (std::vector<Replay>{{true, 60, 3840, 2160}}));
         }},
        {"replay off", [](StudioSettings& s) { s.setReplayEnabled(false); },
         [](const test::StudioSettingsFixture& f) {
             EXPECT_EQ(f.settings.boolValue(settings_key::replayEnabled), false);
             // Turning the replay off still sends the complete configuration, with the default
             // length and the default canvas of 1920 by 1080.
             EXPECT_EQ(f.replays, (std::vector<Replay>{{false, 60, 1920, 1080}}));
         }},
        {"replay length", [](StudioSettings& s) { s.setReplayDuration(15); },
         [](const test::StudioSettingsFixture& f) {
             EXPECT_EQ(f.settings.doubleValue(settings_key::replayDuration), 15);
             EXPECT_EQ(f.replays, (std::vector<Replay>{{true, 15, 1920, 1080}}));
         }},
        {"virtual camera off", [](StudioSettings& s) { s.setVirtualCameraEnabled(false); },
         [](const test::StudioSettingsFixture& f) {
             EXPECT_EQ(f.settings.boolValue(settings_key::vcamEnabled), false);
             // The switch is handed out as a weak pointer, so it has to be locked before its value
             // can be read.
             EXPECT_FALSE(f.studio->virtualCameraSwitch().lock()->load());
         }},
        {"capture quality of a source not in the show",
         [](StudioSettings& s) { s.setCaptureQuality(CaptureQuality::hd720, "camera:later"); },
         [](const test::StudioSettingsFixture& f) {
             EXPECT_EQ(f.settings.jsonValue(settings_key::captureQualities),
                       (Json{{"camera:later", "hd720"}}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case keeps the recorded lists to this one change. The
        // comparisons are exact, so they would also catch a canvas size or replay sent during
        // construction.
        test::StudioSettingsFixture f;
        StudioSettings& studio = f.build();
        int announced = 0;
        // Connected after build(), so only signals caused by the change itself are counted.
        QObject::connect(&studio, &StudioSettings::settingsChanged, [&] { ++announced; });
        c.change(studio);
        EXPECT_EQ(announced, 1);
        c.check(f);
    }
}

TEST(StudioSettings, TheStoredValuesAreWhatTheNextStartReads) {
    test::StudioSettingsFixture f;
    // Written before build(), as if left by an earlier run; the settings object must pick them up
    // when it is created.
    f.settings.setString(settings_key::canvasSize, "qhd1440");
    f.settings.setBool(settings_key::vcamEnabled, false);
    StudioSettings& studio = f.build();
    EXPECT_EQ(studio.canvasSize(), CanvasSize::qhd1440);
    EXPECT_FALSE(studio.virtualCameraSwitch().lock()->load());
    // Reading a stored size does not apply it. The engine gets it through this call, which is why
    // exactly one size is recorded.
    studio.applyCanvasToEngine();
    EXPECT_EQ(f.canvasSizes, (std::vector<std::pair<int, int>>{{2560, 1440}}));
    // The frame clock's hold on the switch ends with the settings.
    const auto held = studio.virtualCameraSwitch();
    // The reference named studio dangles from here on; only the weak pointer may still be asked.
    f.studio.reset();
    EXPECT_TRUE(held.expired());
}

// Runs once for a new user and once for one who has finished the guide. In both the guide stays
// hidden until decideOnboarding() is called.
TEST(StudioSettings, TheGuideIsOfferedUntilFinishedAndAnAskIsAnnouncedOnlyWhenItChanges) {
    for (const bool done : {false, true}) {
        SCOPED_TRACE(done);
        test::StudioSettingsFixture f;
        if (done) f.settings.setBool(settings_key::onboardingDone, true);
        StudioSettings& studio = f.build();
        EXPECT_FALSE(studio.showOnboarding());
        studio.decideOnboarding();
        EXPECT_EQ(studio.showOnboarding(), !done);
        int announced = 0;
        // Connected after the decision, so the change made there is not counted.
        QObject::connect(&studio, &StudioSettings::showOnboardingChanged, [&] { ++announced; });
        studio.setShowOnboarding(true);
        studio.setShowOnboarding(true);
        // With the guide finished the flag goes from false to true once, and the second call
        // changes nothing: one signal. Otherwise it was already true, so neither call announces
        // anything.
        EXPECT_EQ(announced, done ? 1 : 0);
        EXPECT_TRUE(studio.showOnboarding());
    }
}

}  // namespace
}  // namespace qm
