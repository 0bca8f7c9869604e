/*
 * Clicks the buttons of the control rail and the toggles of the record settings popover, then
 * checks the model, the message log, the stored preferences and the widgets' own state. Control
 * runs from a click into the model and back to the widgets, so tests call settle() before they
 * read what a widget shows. The popover tests build their own popover over the same model and
 * never show it, which is why they ask for visibility relative to the popover.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "MainWindowFixture.h"
#include "audio/AudioMixerEngine.h"
#include "base/Settings.h"
#include "ui/main/ControlRail.h"
#include "ui/main/RecordSettingsPopover.h"
#include "ui/main/StudioControlRail.h"

namespace qm {
namespace {

class ControlRailTest : public testing::Test {
  protected:
    // The rail gets the window as its parent, so the raw pointer needs no delete. The window is
    // declared after the fixture and is therefore destroyed before it, which keeps the model alive
    // for as long as the rail.
    void SetUp() override {
        model = &fixture.f.build();
        auto context = fixture.context();
        rail = makeControlRail(context, model->switcher(), &window);
        window.show();
    }
    void settle() { QApplication::processEvents(); }
    // The log must hold at least one line, since back() on an empty container is undefined.
    // Callers trigger an action that logs first.
    const std::string& lastLog() { return model->messageLog().lines().back(); }

    test::MainWindowFixture fixture;
    AppModel* model = nullptr;
    QWidget window;
    ControlRail* rail = nullptr;
};

TEST_F(ControlRailTest, ButtonsCallTheModelAndFollowTheRecording) {
    // isHidden() reads the button's own hidden state, so the result does not depend on whether its
    // parents are on screen.
    EXPECT_TRUE(rail->pauseButton().isHidden());
    EXPECT_EQ(rail->recordButton().text(), "Record");

    rail->chatButton().click();
    EXPECT_EQ(fixture.opened, std::vector<QString>{"qm-chat"});
    rail->screenshotButton().click();
    EXPECT_EQ(lastLog(), "Nothing to screenshot — the Program is empty.");

    rail->recordButton().click();
    ASSERT_TRUE(model->recording().isRecording());
    // The model has changed by now, but the buttons are read only after an event pass, which
    // leaves room for queued updates.
    settle();
    EXPECT_EQ(rail->recordButton().text(), "Stop Recording");
    EXPECT_FALSE(rail->pauseButton().isHidden());
    EXPECT_FALSE(rail->loopButton().isEnabled());
    rail->pauseButton().click();
    settle();
    EXPECT_EQ(rail->pauseButton().text(), "Resume Recording");
    // Resumes first, so the stop below ends a running recording and not a paused one.
    rail->pauseButton().click();
    rail->recordButton().click();  // stop
}

TEST_F(ControlRailTest, TheLoopItemsCaptureFiveTenAndFifteenSeconds) {
    const auto actions = rail->loopButton().menu()->actions();
    ASSERT_EQ(actions.size(), 3);
    const std::vector<QString> texts{"Capture 5s loop", "Capture 10s loop", "Capture 15s loop"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(actions[i]->text(), texts[i]);
    actions[1]->trigger();
    EXPECT_EQ(lastLog(), "Capturing 10s loop…");
    settle();
    EXPECT_EQ(rail->loopButton().text(), "Capturing…");
    // Capturing a loop and recording exclude each other: here the record button is locked, and in
    // the test above the loop button is locked during a recording.
    EXPECT_FALSE(rail->recordButton().isEnabled());
}

TEST_F(ControlRailTest, RecordSettingsHideTheChannelsWhileAllAreRecorded) {
    model->audioMixer().addSourceChannel("a1", "Mic", "mic", false, std::nullopt);
    model->audioMixer().setRecordAudioIDs({"a1"});
    const std::unique_ptr<RecordSettingsPopover> owned(makeRecordSettings(fixture.context()));
    RecordSettingsPopover& popover = *owned;
    settle();
    // Looks the toggle up by its text on each call, so no pointer is kept across a settle() that
    // might rebuild the list. It returns null when there is no such toggle, hence the assertions
    // before it is used.
    auto mic = [&]() -> QCheckBox* {
        for (auto* toggle : popover.channelToggles())
            if (toggle->text() == "Mic") return toggle;
        return nullptr;
    };
    EXPECT_EQ(popover.channelToggles().size(), model->audioMixer().channels().size());
    ASSERT_TRUE(mic());
    EXPECT_TRUE(mic()->isChecked());
    EXPECT_TRUE(popover.noVideoText());
    EXPECT_FALSE(popover.inkToggle());

    popover.recordAllAudio().click();
    settle();
    EXPECT_TRUE(model->audioMixer().recordAllAudio());
    // isVisibleTo() tells whether the toggle would show if the popover did. The toggle must still
    // be in the list here, only hidden, because mic() is dereferenced.
    EXPECT_FALSE(mic()->isVisibleTo(&popover));
    // Recording everything leaves the chosen ids alone, so the same choice is back when the switch
    // is turned off again below.
    EXPECT_EQ(model->audioMixer().recordAudioIDs(), std::set<std::string>{"a1"});
    popover.recordAllAudio().click();
    settle();
    ASSERT_TRUE(mic());
    EXPECT_TRUE(mic()->isVisibleTo(&popover));
    EXPECT_TRUE(mic()->isChecked());

    model->recording().toggleRecording();
    settle();
    EXPECT_FALSE(popover.qualityPicker().isEnabled());
    model->recording().toggleRecording();
}

TEST_F(ControlRailTest, RecordSettingsAreSavedAtOnceAndWarnFromFiveVideoTracks) {
    for (const std::string n : {"1", "2", "3", "4"})
        model->library().addCameraSource({"usb-" + n, "Cam " + n, "/dev/fake-usb-" + n});
    model->audioMixer().addSourceChannel("a1", "Mic", "mic", false, std::nullopt);
    const std::unique_ptr<RecordSettingsPopover> owned(makeRecordSettings(fixture.context()));
    RecordSettingsPopover& popover = *owned;
    settle();
    // Opens the preferences file anew on each call, so the checks see what has reached the disk
    // and not a value held in memory.
    const auto stored = [&] { return Settings(fixture.f.data.path() / "preferences.json"); };
    ASSERT_EQ(popover.videoToggles().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        // The list is fetched again for each click, because settle() may have replaced the
        // toggles.
        popover.videoToggles()[i]->click();
        settle();
    }
    // Four video tracks are still below the limit. The ink counts as a track too, so four cameras
    // and the ink make five and bring up the warning.
    EXPECT_FALSE(popover.videoWarning());
    EXPECT_EQ(stored().stringArrayValue("Quillmarrow.recordVideoIDs")->size(), 4u);

    // A failed ASSERT leaves only this lambda, not the test; the trace tells which of the two
    // calls it came from.
    const auto warns = [&](const char* why) {
        SCOPED_TRACE(why);
        ASSERT_TRUE(popover.videoWarning());
        EXPECT_EQ(popover.videoWarning()->text(), "5 video tracks is heavy — watch CPU and disk.");
    };
    ASSERT_TRUE(popover.inkToggle());
    popover.inkToggle()->click();
    settle();
    warns("four sources and the ink");
    popover.inkToggle()->click();
    settle();
    EXPECT_FALSE(popover.videoWarning());
    model->recording().toggleRecordVideoID("camera:unplugged");  // stored, but no longer listed
    settle();
    // The warning counts stored ids, not listed toggles: four cameras plus the unplugged one make
    // five, while the list stays at four.
    EXPECT_EQ(popover.videoToggles().size(), 4u);
    warns("a stored id whose source is gone");

    popover.recordAllAudio().click();
    EXPECT_EQ(stored().boolValue("Quillmarrow.recordAllAudio"), true);
    // Switches back to single channels, because the channel toggles are hidden while all are
    // recorded.
    popover.recordAllAudio().click();
    settle();
    popover.channelToggles().back()->click();
    EXPECT_EQ(stored().stringArrayValue("Quillmarrow.recordAudioIDs"),
              std::vector<std::string>{"a1"});
    QComboBox& quality = popover.qualityPicker();
    const int proRes = quality.findText("ProRes 422 (editing)");
    quality.setCurrentIndex(proRes);
    // setCurrentIndex() does not emit activated, so the signal of a user's choice is sent by hand.
    emit quality.activated(proRes);
    EXPECT_EQ(stored().stringValue("Quillmarrow.recordQuality"), "ProRes 422 (editing)");

    // While recording only the quality is locked.
    model->recording().toggleRecording();
    settle();
    EXPECT_FALSE(quality.isEnabled());
    popover.videoToggles()[0]->click();
    settle();
    // Five ids were stored, the unplugged one among them. Clicking the first camera off leaves
    // four, so the choice of tracks is still saved during a recording.
    EXPECT_EQ(stored().stringArrayValue("Quillmarrow.recordVideoIDs")->size(), 4u);
    model->recording().toggleRecording();
}

}  // namespace
}  // namespace qm
