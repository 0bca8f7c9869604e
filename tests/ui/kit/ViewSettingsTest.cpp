/*
 * Checks that view preferences fall back to defaults when a stored value is missing or has the
 * wrong type, and that check boxes bound to the same flag stay in step. Values go through a
 * Settings object on a file in a temporary folder. Opening that file again with a second Settings
 * object shows what was really stored.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QStringList>
#include <limits>

#include "KitApplication.h"
#include "TempDir.h"
#include "base/Settings.h"
#include "ui/kit/ViewSettings.h"

namespace qm {
namespace {

class ViewSettingsTest : public testing::Test {
  protected:
    void SetUp() override { test::kitApplication(); }
    test::TempDir dir;
    // Members are initialised in the order they are declared, so dir has to stay above this path.
    std::filesystem::path file = dir / "preferences.json";
};

TEST_F(ViewSettingsTest, DefaultsAndStoredValuesOfTheWrongType) {
    Settings settings(file);
    ViewSettings view(settings);
    EXPECT_TRUE(view.flag(ViewFlag::showVerticalCanvas));
    EXPECT_FALSE(view.flag(ViewFlag::inspectorPinned));
    EXPECT_FALSE(view.flag(ViewFlag::scenesListView));
    EXPECT_FALSE(view.flag(ViewFlag::studioCompactList));
    EXPECT_FALSE(view.flag(ViewFlag::audioMixerCollapsed));
    EXPECT_FALSE(view.flag(ViewFlag::audioMixerVertical));
    EXPECT_EQ(view.number(ViewNumber::monitorHeight), 300.0);
    EXPECT_EQ(view.number(ViewNumber::sidebarLayersFraction), 0.5);

    // Each value would change the result if it were converted: "false" would clear a flag that
    // defaults to true, 1 and "true" would set flags that default to false, and true read as 1.0
    // would replace 0.5.
    settings.setString("showVerticalCanvas", "false");
    settings.setInt("qmInspectorPinned", 1);
    settings.setString("audioMixerCollapsed", "true");
    settings.setString("monitorHeight", "420");
    settings.setBool("sidebarLayersFraction", true);
    EXPECT_TRUE(view.flag(ViewFlag::showVerticalCanvas));
    EXPECT_FALSE(view.flag(ViewFlag::inspectorPinned));
    EXPECT_FALSE(view.flag(ViewFlag::audioMixerCollapsed));
    EXPECT_EQ(view.number(ViewNumber::monitorHeight), 300.0);
    EXPECT_EQ(view.number(ViewNumber::sidebarLayersFraction), 0.5);

    // An integer does count as a number. The view existed before this write, so it must not keep
    // serving an earlier reading.
    settings.setInt("monitorHeight", 420);
    EXPECT_EQ(view.number(ViewNumber::monitorHeight), 420.0);
}

TEST_F(ViewSettingsTest, TwoBoundViewsAgreeAtOnceAndTheValueIsStored) {
    {
        Settings settings(file);
        ViewSettings view(settings);
        QCheckBox first, second;
        bindToggle(first, view, ViewFlag::showVerticalCanvas);
        bindToggle(second, view, ViewFlag::showVerticalCanvas);
        QCheckBox other;
        bindToggle(other, view, ViewFlag::scenesListView);
        QStringList changed;
        QObject::connect(&view, &ViewSettings::changed,
                         [&](const QString& key) { changed << key; });
        EXPECT_TRUE(first.isChecked() && second.isChecked());

        first.setChecked(false);
        EXPECT_FALSE(second.isChecked());  // no event-loop turn in between
        EXPECT_FALSE(other.isChecked());
        ASSERT_EQ(changed.size(), 1);
        EXPECT_EQ(changed[0], "showVerticalCanvas");

        view.setNumber(ViewNumber::sidebarLayersFraction, 0.25);
        // Only the first of these three writes is announced, which with the check box's change
        // makes 2. The repeat changes nothing and NaN is refused; as NaN never equals itself, a
        // test for an unchanged value would not stop it.
        view.setNumber(ViewNumber::sidebarLayersFraction, 0.25);
        view.setNumber(ViewNumber::monitorHeight, std::numeric_limits<double>::quiet_NaN());
        EXPECT_EQ(changed.size(), 2);
    }
    Settings reread(file);
    ViewSettings view(reread);
    EXPECT_FALSE(view.flag(ViewFlag::showVerticalCanvas));
    EXPECT_EQ(view.number(ViewNumber::sidebarLayersFraction), 0.25);
    EXPECT_EQ(view.number(ViewNumber::monitorHeight), 300.0);
}

}  // namespace
}  // namespace qm
