/*
 * Puts a real model into a given state, draws the control rail, the transition controls, the
 * record settings popover or the status strip from it, and compares the grab with a stored golden
 * image. Tests change the model or the switcher first, then hand the widget to picture(), which
 * sizes, shows and grabs it. Where a test keeps one widget through several states, the later
 * pictures also show that it followed the change.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>

#include "GoldenImage.h"
#include "MainWindowFixture.h"
#include "app/StatusStats.h"
#include "base/PixelBuffer.h"
#include "scene/StaticSource.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"
#include "ui/main/ControlRail.h"
#include "ui/main/RecordSettingsPopover.h"
#include "ui/main/StatusStrip.h"
#include "ui/main/StudioControlRail.h"
#include "ui/main/TransitionControls.h"

namespace qm {
namespace {

// How the rail, its panels and the status strip look in their main states.
class ControlRailPicture : public testing::Test {
  protected:
    void SetUp() override { model = &fixture.f.build(); }

    // Lays the widget out alone at its own width and `height`, then grabs it.
    QImage picture(QWidget& widget, int width, int height) {
        // Several event passes follow show() because handling one layout event can post another.
        // With fewer passes the grab could catch a half-arranged widget.
        widget.resize(width, height);
        widget.show();
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        return widget.grab().toImage();
    }

    test::MainWindowFixture fixture;
    AppModel* model = nullptr;
};

TEST_F(ControlRailPicture, TheRailIdleRecordingAndPaused) {
    // No parent is passed, so the unique_ptr deletes the rail at the end of the test, while the
    // fixture's model is still alive.
    const std::unique_ptr<ControlRail> owned(makeControlRail(fixture.context(), model->switcher()));
    ControlRail& rail = *owned;
    EXPECT_TRUE(test::matchesGolden(picture(rail, ControlRail::kWidth, 560), "rail-idle"));
    model->recording().toggleRecording();
    ASSERT_TRUE(model->recording().isRecording());
    EXPECT_TRUE(test::matchesGolden(picture(rail, ControlRail::kWidth, 560), "rail-recording"));
    model->recording().togglePause();
    ASSERT_TRUE(model->recording().recordingPaused());
    EXPECT_TRUE(test::matchesGolden(picture(rail, ControlRail::kWidth, 560), "rail-paused"));
    // Ends the recording, so that the fixture is not torn down in the middle of one.
    model->recording().toggleRecording();
}

TEST_F(ControlRailPicture, TheTransitionControlsInAndOutOfStudioModeWithACustomAndBRB) {
    SwitcherEngine& switcher = model->switcher();
    TransitionControls controls({model->layouts(), model->library(), model->transitionStore()},
                                switcher, fixture.viewSettings);
    const auto shot = [&](const char* name) {
        QApplication::processEvents();  // rows come and go with the state
        // The height is read after the event pass above, so the size hint counts the rows of the
        // current state.
        EXPECT_TRUE(test::matchesGolden(picture(controls, 280, controls.sizeHint().height()), name))
            << name;
    };
    switcher.setStudioMode(true);
    shot("transitions-studio");
    switcher.setStudioMode(false);
    shot("transitions-live");

    switcher.setStudioMode(true);
    CustomTransition custom;
    custom.name = "Swoosh";
    model->transitionStore().upsert(custom);
    const int index = controls.transitionPicker().findText("Swoosh");
    // QComboBox emits activated only for a choice made by the user, so the test emits it by hand.
    // The upsert must come first, because findText returns -1 for a name that is not listed.
    emit controls.transitionPicker().activated(index);
    shot("transitions-custom");

    auto card = PixelBuffer::create(8, 8);
    card->fill(0, 0, 255, 255);
    model->library().registerSource(
        std::make_shared<StaticSource>("image:/card.png", "Card", card));
    // Drops the custom transition picked above, so the last picture starts from a plain cut.
    switcher.setSelectedCustomTransition(std::nullopt);
    switcher.setSelectedTransition(TransitionKind::cut);
    model->layouts().punchBRB(switcher);
    ASSERT_TRUE(switcher.brbActive());
    shot("transitions-brb");
}

TEST_F(ControlRailPicture, TheRecordSettingsPopover) {
    model->audioMixer().addSourceChannel("a1", "Mic", "mic", false, std::nullopt);
    model->library().addCameraSource({"usb-1", "Desk Camera", "/dev/fake-usb-1"});
    const std::unique_ptr<RecordSettingsPopover> owned(makeRecordSettings(fixture.context()));
    RecordSettingsPopover& popover = *owned;
    EXPECT_TRUE(test::matchesGolden(
        picture(popover, RecordSettingsPopover::kWidth, RecordSettingsPopover::kHeight),
        "record-settings"));
}

TEST_F(ControlRailPicture, TheStatusStripIdleAndLiveToTwoDestinations) {
    StatusStrip strip({model->stats(), model->settings(), model->devices(), model->ndi(),
                       model->watchers(), model->audioMixer()});
    // Asked again for each picture, because the hint may change once the strip shows live figures.
    const auto size = [&] { return strip.sizeHint(); };
    EXPECT_TRUE(test::matchesGolden(picture(strip, size().width(), size().height()), "strip-idle"));
    // 725 seconds are 12 minutes and 5 seconds, so minutes and seconds both differ from zero.
    model->stats().setLiveSeconds(725);
    model->stats().setLiveStreamCount(2);
    EXPECT_TRUE(
        test::matchesGolden(picture(strip, size().width(), size().height()), "strip-live-two"));
}

}  // namespace
}  // namespace qm
