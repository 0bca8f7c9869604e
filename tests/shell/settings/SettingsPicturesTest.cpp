/*
 * Compares grabs of the settings window with stored pictures, for the General tab idle and
 * recording and for the Outputs and Audio tabs with the companion devices present. Each test
 * brings the model into a state first, and picture() then selects the tab, fixes the size and
 * grabs the window.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "GoldenImage.h"
#include "SettingsFixture.h"
#include "app/CompanionAudioDevices.h"
#include "shell/settings/AudioSettingsPane.h"
#include "shell/settings/GeneralSettingsPane.h"
#include "shell/settings/OutputsSettingsPane.h"

namespace qm {
namespace {

// The window on one tab at its own width, grabbed.
QImage picture(SettingsView& view, QWidget* pane) {
    // Selects the tab by looking for the page that contains the pane, so the pictures don't depend
    // on the tab order.
    for (int i = 0; i < view.count(); ++i)
        if (view.widget(i)->isAncestorOf(pane)) view.setCurrentIndex(i);
    // Tall enough for the whole pane, which scrolls only in a shorter window.
    view.resize(SettingsView::kWidth, 800);
    view.show();
    // Several rounds, because handling one layout event can post another.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    return view.grab().toImage();
}

// Fixed data: the default recordings folder at a path that is the same in every run.
class SettingsPictures : public testing::Test {
  protected:
    // Runs before a test calls open(), so the panes are built with the fixed path.
    SettingsPictures() {
        if (const char* old = std::getenv("QUILLMARROW_MEDIA_DIR")) previous_ = old;
        ::setenv("QUILLMARROW_MEDIA_DIR", "/tmp/quillmarrow-pictures/Videos", 1);
    }
    ~SettingsPictures() override {
        // The view is destroyed before the model its panes were built on.
        s.view.reset();
        s.f.model.reset();
        ::setenv("QUILLMARROW_MEDIA_DIR", previous_.c_str(), 1);
    }
    std::string previous_;
    test::SettingsFixture s;
};

TEST_F(SettingsPictures, GeneralIdleAndRecording) {
    SettingsView& view = s.open();
    EXPECT_TRUE(test::matchesGolden(picture(view, view.general()), "settings-general"));
    s.f.model->recording().toggleRecording();
    // Runs the queued part of the start, without which the model may not report a recording yet.
    s.settle();
    ASSERT_TRUE(s.f.model->recording().isRecording());
    EXPECT_TRUE(test::matchesGolden(picture(view, view.general()), "settings-general-recording"));
    s.f.model->recording().toggleRecording();
    // Waits for the recording to end, so that it is not still running when the fixture is torn
    // down.
    ASSERT_TRUE(s.f.pumpUntil([&] { return !s.f.model->recording().isRecording(); }));
}

TEST_F(SettingsPictures, OutputsAndAudioInstalled) {
    // Each device needs its own id, so they count up from 10.
    std::uint32_t id = 10;
    for (const auto& device : kCompanionAudioDevices)
        s.f.audio.backend.outputs.push_back(
            {id++, std::string(device.description), std::string(device.uid), 48000});
    SettingsView& view = s.open();
    s.f.model->audioRouting().checkAudioDriversInstalled();
    ASSERT_TRUE(s.f.model->audioRouting().audioDriverInstalled());
    EXPECT_TRUE(test::matchesGolden(picture(view, view.outputs()), "settings-outputs"));
    EXPECT_TRUE(test::matchesGolden(picture(view, view.audio()), "settings-audio-installed"));
}

}  // namespace
}  // namespace qm
