/*
 * Clicks the buttons of the scene header and the auto-save line, then checks the settings, the
 * layout store and the loaded scene ids behind them. The fixture supplies the layout controller,
 * both switchers and the stores; a helper builds the one widget a test needs and shows it. The
 * widgets stay up while the state changes, so the texts and tooltips read afterwards also prove
 * that they follow it. Layouts saved or loaded before the widget is built form its starting state.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "KitApplication.h"
#include "LayoutControllerFixture.h"
#include "ui/editing/AutoSaveStatusLine.h"
#include "ui/editing/ScenesHeader.h"
#include "ui/editing/SidebarActions.h"
#include "ui/kit/ViewSettings.h"

namespace qm {
namespace {

// The scene list's header and status line on the layouts alone, without a studio.
class SidebarLines : public testing::Test {
  protected:
    void SetUp() override { layouts = &f.build(); }

    // Takes the owning pointer by reference and leaves ownership with the fixture. The wait uses
    // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    template <class View>
    View& show(std::unique_ptr<View>& view) {
        view->resize(260, 40);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return *view;
    }
    ScenesHeader& showHeader() {
        header = std::make_unique<ScenesHeader>(*layouts, f.studioSettings, f.main, f.layoutStore,
                                                viewSettings);
        return show(header);
    }
    AutoSaveStatusLine& showLine(SwitcherEngine& switcher) {
        line = std::make_unique<AutoSaveStatusLine>(*layouts, f.studioSettings, switcher,
                                                    f.vertical, f.layoutStore);
        return show(line);
    }

    std::vector<std::string> layoutNames() const {
        std::vector<std::string> names;
        for (const MixerScene& scene : f.layoutStore.layouts()) names.push_back(scene.name);
        return names;
    }

    // Returns the id of the last layout, which relies on the store appending what it adds.
    Uuid saveLayout(const std::string& name) {
        MixerScene scene;
        scene.layers.push_back(LayerState("camera:desk"));
        f.layoutStore.add(scene, name);
        return f.layoutStore.layouts().back().id;
    }

    // Before the fixture, which would otherwise make a plain GUI application.
    QApplication& app = test::kitApplication();
    test::LayoutControllerFixture f;
    LayoutController* layouts = nullptr;
    ViewSettings viewSettings{f.settings};
    // Declared after the fixture so that the widgets are destroyed before the settings, switchers
    // and stores they were given.
    std::unique_ptr<ScenesHeader> header;
    std::unique_ptr<AutoSaveStatusLine> line;
};

TEST_F(SidebarLines, ThePinsToggleLayoutSyncAndSayWhichWayTheyStand) {
    ScenesHeader& header = showHeader();
    ASSERT_TRUE(f.studioSettings.layoutSyncHorizontal());
    EXPECT_EQ(header.horizontalPin().text(), "16:9");
    EXPECT_TRUE(header.horizontalPin().toolTip().startsWith("16:9 output FOLLOWS"));
    header.horizontalPin().click();
    EXPECT_FALSE(f.studioSettings.layoutSyncHorizontal());
    EXPECT_TRUE(header.horizontalPin().toolTip().startsWith("16:9 output is PINNED"));
    // The two pins are independent: the first click must leave the vertical setting alone.
    EXPECT_TRUE(f.studioSettings.layoutSyncVertical());
    header.verticalPin().click();
    EXPECT_FALSE(f.studioSettings.layoutSyncVertical());
    EXPECT_TRUE(header.verticalPin().toolTip().startsWith("9:16 output is PINNED"));
}

TEST_F(SidebarLines, TheStatusLineNamesTheSceneEditsGoIntoAndDetachesPerCanvas) {
    AutoSaveStatusLine& line = showLine(f.main);
    EXPECT_EQ(line.text().text(), "Scratch — not saved to a scene");
    EXPECT_TRUE(line.saveButton().isVisible());
    EXPECT_FALSE(line.detachButton().isVisible());
    EXPECT_EQ(line.saveButton().toolTip(),
              "Save the current layers as a new scene (and keep editing it)");

    line.saveButton().click();
    ASSERT_EQ(f.layoutStore.layouts().size(), 1u);
    // A copy, because the layout is deleted from the store further down while its id is still
    // needed.
    const MixerScene saved = f.layoutStore.layouts().front();
    EXPECT_EQ(saved.name, "Scene 1");
    EXPECT_EQ(f.main.loadedLayoutID(), saved.id);
    EXPECT_EQ(line.text().text(), "Auto-saving into “Scene 1”");
    EXPECT_TRUE(line.updateButton().isVisible());
    EXPECT_EQ(line.detachButton().toolTip(),
              "Detach: keep editing this scene as scratch WITHOUT saving further changes into "
              "“Scene 1”");
    line.detachButton().click();
    EXPECT_EQ(f.main.loadedLayoutID(), std::nullopt);
    // Detaching the main canvas clears its loaded scene but must not pin the vertical scratch,
    // which is what the same button does on the vertical canvas.
    EXPECT_FALSE(layouts->verticalScratchPinned());
    EXPECT_EQ(line.text().text(), "Scratch — not saved to a scene");

    // A loaded scene that was deleted is not claimed as the place edits go.
    f.main.setLoadedLayoutID(saved.id);
    // The id stays set on the switcher while its layout vanishes from the store, so the line has
    // to look the layout up rather than trust that an id is present.
    deleteLayout(f.layoutStore, saved.id);
    EXPECT_EQ(line.text().text(), "Scratch — not saved to a scene");
}

TEST_F(SidebarLines, OnTheVerticalCanvasTheLinesDetachIntoAPinnedScratch) {
    const Uuid withoutDesign = saveLayout("Talk");
    f.studioSettings.setEditCanvas(EditCanvas::vertical);
    f.vertical.setLoadedLayoutID(withoutDesign);
    AutoSaveStatusLine& line = showLine(f.vertical);
    // The scene is loaded here but has no 9:16 design yet, hence "will save" instead of
    // "Auto-saving" and no update button.
    EXPECT_EQ(line.text().text(), "9:16 edits will save into “Talk”");
    EXPECT_EQ(line.detachButton().toolTip(),
              "Keep the 9:16 canvas as scratch instead — edits won't create a 9:16 design in "
              "“Talk”");
    EXPECT_FALSE(line.updateButton().isVisible());
    line.detachButton().click();
    EXPECT_EQ(f.vertical.loadedLayoutID(), std::nullopt);
    EXPECT_TRUE(layouts->verticalScratchPinned());
    EXPECT_TRUE(line.saveButton().toolTip().startsWith("Save the current 9:16 arrangement"));

    // Undoes the first detach. Adding the design then loads the scene on the vertical canvas, so
    // the second detach covers a scene that already has a design.
    layouts->setVerticalScratchPinned(false);
    layouts->addVerticalDesign(withoutDesign);
    ASSERT_EQ(f.vertical.loadedLayoutID(), withoutDesign);
    EXPECT_EQ(line.text().text(), "Auto-saving into “Talk”");
    line.detachButton().click();
    EXPECT_EQ(f.vertical.loadedLayoutID(), std::nullopt);
    EXPECT_TRUE(layouts->verticalScratchPinned());
}

TEST_F(SidebarLines, TheSaveAlertAndTheBlankSceneGoThroughTheStoresNaming) {
    ScenesHeader& header = showHeader();
    EXPECT_EQ(header.saveButton().toolTip(), "Save the CURRENT canvas as a new scene");
    EXPECT_EQ(header.blankButton().toolTip(), "Add a blank scene");
    // The empty name exercises the fallback: the field starts empty, and the store supplies "Scene
    // 1" in its place.
    for (const QString& typed : {QString(), QString("Opening")}) {
        header.saveButton().click();
        auto* alert = header.findChild<QDialog*>();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->windowTitle(), "Save current canvas as a scene");
        auto* field = alert->findChild<QLineEdit*>();
        EXPECT_EQ(field->placeholderText(), "Scene name");
        EXPECT_TRUE(field->text().isEmpty());
        field->setText(typed);
        for (auto* button : alert->findChildren<QPushButton*>()) {
            if (button->text() == "Save") button->click();
        }
        // The alert is a child of the header, so it has to be gone before the next pass or the
        // search could find the old one again.
        delete alert;
    }
    header.blankButton().click();
    // The default number follows the count of stored scenes, not the next unused number: with
    // "Scene 1" and "Opening" present, the blank one becomes "Scene 3".
    EXPECT_EQ(layoutNames(), (std::vector<std::string>{"Scene 1", "Opening", "Scene 3"}));
    EXPECT_TRUE(f.layoutStore.layouts().back().layers.empty());
    // Index 1 is "Opening", the last canvas saved. Adding a blank scene does not load it.
    EXPECT_EQ(f.main.loadedLayoutID(), f.layoutStore.layouts()[1].id);
}

}  // namespace
}  // namespace qm
