/*
 * Drives the canvas tab bar from both sides: a click on a tab must change the edited canvas in the
 * settings, and a change made in the settings must move the selection between the tabs.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "KitApplication.h"
#include "StudioSettingsFixture.h"
#include "ui/main/CanvasTabBar.h"
#include "ui/main/TabButton.h"

namespace qm {
namespace {

TEST(CanvasTabBar, ATabChoosesTheEditedCanvasAndTheTabsFollowTheSetting) {
    test::kitApplication();
    test::StudioSettingsFixture fixture;
    StudioSettings& settings = fixture.build();
    CanvasTabBar bar(settings);
    bar.show();
    EXPECT_EQ(settings.editCanvas(), EditCanvas::horizontal);
    EXPECT_TRUE(bar.horizontalTab().selected());
    EXPECT_FALSE(bar.verticalTab().selected());

    QTest::mouseClick(&bar.verticalTab(), Qt::LeftButton);
    EXPECT_EQ(settings.editCanvas(), EditCanvas::vertical);
    EXPECT_EQ(fixture.settings.stringValue("Quillmarrow.editCanvas"), "vertical");
    EXPECT_TRUE(bar.verticalTab().selected());
    EXPECT_FALSE(bar.horizontalTab().selected());

    // Nothing is clicked here, so the tabs can learn of the change only from the settings.
    settings.setEditCanvas(EditCanvas::horizontal);
    EXPECT_TRUE(bar.horizontalTab().selected());
    EXPECT_FALSE(bar.verticalTab().selected());
}

}  // namespace
}  // namespace qm
