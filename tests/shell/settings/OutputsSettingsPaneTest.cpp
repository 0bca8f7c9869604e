/*
 * Checks that the outputs pane's switches follow the model rather than their own clicks. Camera
 * and NDI clicks go from the checkbox to the model, and the tests compare the box with the model,
 * the preferences file or a fake NDI network that records the senders made. The network must be
 * plugged into the fixture's ports before open().
 */
#include <gtest/gtest.h>

#include <QCheckBox>

#include "SettingsFixture.h"
#include "base/Settings.h"
#include "shell/settings/OutputsSettingsPane.h"
#include "ui/main/VirtualCameraPanel.h"

namespace qm {
namespace {

TEST(OutputsSettingsPane, CameraOffReachesTheModelAndTheFileAndStaysOff) {
    test::SettingsFixture s;
    OutputsSettingsPane& pane = *s.open().outputs();
    EXPECT_TRUE(pane.cameraPanel());
    ASSERT_TRUE(pane.cameraToggle()->isChecked());
    pane.cameraToggle()->click();
    EXPECT_FALSE(s.f.model->settings().virtualCameraEnabled());
    // Writes the pending save, both for the read below and for the rebuilt model to find.
    s.f.model->flushSaves();
    EXPECT_EQ(Settings(s.f.data.path() / "preferences.json").boolValue("Quillmarrow.vcamEnabled"),
              false);
    // View first, then the model under it. The rebuild starts from the same data folder, so "off"
    // must come from the file.
    s.view.reset();
    s.f.model.reset();
    s.f.build();
    EXPECT_FALSE(s.f.model->settings().virtualCameraEnabled());
    EXPECT_FALSE(s.open().outputs()->cameraToggle()->isChecked());
}

TEST(OutputsSettingsPane, EachNDIClickTogglesOnceAndTheBoxShowsWhatTheModelDid) {
    test::TestNdiNetwork network;
    test::SettingsFixture s;
    s.f.ports.ndi = &network.manager;
    OutputsSettingsPane& pane = *s.open().outputs();
    QCheckBox& ndi = *pane.ndiToggle();
    EXPECT_FALSE(ndi.isChecked());

    ndi.click();
    EXPECT_TRUE(s.f.model->ndi().ndiSending());
    EXPECT_TRUE(ndi.isChecked());
    // The list grows by one for each sender made, so a click handled twice would show up here.
    ASSERT_EQ(network.runtime->senderSettings.size(), 1u);
    EXPECT_EQ(network.runtime->senderSettings[0].name, "Quillmarrow Program");
    // Two quick clicks: off and on again, one sender made per "on".
    ndi.click();
    EXPECT_FALSE(ndi.isChecked());
    ndi.click();
    EXPECT_TRUE(s.f.model->ndi().ndiSending());
    EXPECT_TRUE(ndi.isChecked());
    // Two in all: one from the first click and one from switching on again. Switching off adds
    // none.
    EXPECT_EQ(network.runtime->senderSettings.size(), 2u);
    ndi.click();
    EXPECT_FALSE(s.f.model->ndi().ndiSending());
    EXPECT_FALSE(ndi.isChecked());
}

TEST(OutputsSettingsPane, WithoutNDITheBoxStaysOffAndALaterClickTriesAgain) {
    test::TestNdiNetwork network;
    // Makes sender creation fail until the flag is cleared below.
    network.runtime->failSender = true;
    test::SettingsFixture s;
    s.f.ports.ndi = &network.manager;
    OutputsSettingsPane& pane = *s.open().outputs();
    pane.ndiToggle()->click();
    // A click ticks a checkbox by itself, so an unticked box here means that the pane set it back
    // to what the model reports.
    EXPECT_FALSE(pane.ndiToggle()->isChecked());
    EXPECT_EQ(s.f.model->messageLog().lines().back(), "NDI is unavailable on this machine.");

    network.runtime->failSender = false;
    pane.ndiToggle()->click();
    EXPECT_TRUE(pane.ndiToggle()->isChecked());
    EXPECT_TRUE(s.f.model->ndi().ndiSending());
}

}  // namespace
}  // namespace qm
