/*
 * Edits the loaded layout through the switcher, lets the autosave write it into the layout store,
 * and checks that the sidebar takes the new config in the view it already has. The fixture fills
 * the store, applies one layout and builds the panel with a factory that counts the views it
 * makes. Each test then records some widget state, calls editAndAutosave and compares. The order
 * inside that helper matters: edit, advance the fixture's queue, then process the Qt events.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>

#include "AppModelFixture.h"
#include "KitApplication.h"
#include "ModelSidebarStudio.h"
#include "app/LayoutStore.h"
#include "switcher/SwitcherEngine.h"
#include "ui/editing/SidebarPanel.h"
#include "ui/inspector/LayoutCell.h"
#include "ui/inspector/LayoutsGridView.h"
#include "ui/kit/ViewSettings.h"
#include "ui/panels/ClipStillCache.h"

namespace qm {
namespace {

// The sidebar's layouts view over the whole model: the autosave of the loaded layout while one of
// its layers is edited reaches the view as a new config, shown in place.
class LayoutsInPlaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::kitApplication();
        model = &f.build();
        // Twelve layouts make the grid taller than the 600-pixel panel, which the scroll test
        // depends on.
        for (int i = 0; i < 12; ++i) {
            MixerScene scene;
            scene.layers.push_back(LayerState("camera:desk"));
            model->layoutStore().add(scene, "Scene " + std::to_string(i));
        }
        loaded = model->layoutStore().layouts()[9].id;
        model->layouts().applyLayout(*model->layoutStore().layout(loaded));
        f.queue.advance(1);
        panel = std::make_unique<SidebarPanel>(
            test::sidebarStudio(*model), viewSettings, model->switcher(), clipStills,
            [this](const SceneListConfig& config) {
                ++made;
                return new LayoutsGridView(config, f.queue, f.clock);
            });
        panel->resize(260, 600);
        panel->show();
        QCoreApplication::processEvents();
    }
    LayoutsGridView& view() { return *static_cast<LayoutsGridView*>(panel->sceneList()); }
    // Moves the loaded layout's layer and lets the autosave write it into the layout store.
    void editAndAutosave(double x) {
        SwitcherEngine& main = model->switcher();
        ASSERT_EQ(main.loadedLayoutID(), loaded);
        LayerState layer = main.previewScene().layers.at(0);
        layer.center.x = x;
        main.updateLayer(layer);
        f.queue.advance(1);
        QCoreApplication::processEvents();
        // Proves that the autosave really ran; without this the tests could pass over an unchanged
        // store.
        ASSERT_DOUBLE_EQ(model->layoutStore().layout(loaded)->layers.at(0).center.x, x);
    }

    // The order matters: viewSettings is built from f, and panel follows the settings and stills
    // it was given, so it is destroyed before them.
    test::AppModelFixture f;
    AppModel* model = nullptr;
    ViewSettings viewSettings{f.settings};
    ClipStillCache clipStills;
    std::unique_ptr<SidebarPanel> panel;
    Uuid loaded;
    int made = 0;
};

TEST_F(LayoutsInPlaceTest, AnAutosaveKeepsTheScrollTheCellsAndAnOpenRenameDialog) {
    ASSERT_EQ(made, 1);
    QScrollBar* scroll = view().gridScroll()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 40) << "the grid must scroll";
    scroll->setValue(40);
    std::map<Uuid, LayoutCell*> cells;
    for (const auto& layout : model->layoutStore().layouts())
        cells[layout.id] = view().cell(layout.id);
    view().startRename(model->layoutStore().layouts()[2].id);
    // QPointer turns null when the dialog is deleted, so the later check can tell a destroyed
    // dialog from a living one.
    QPointer<QDialog> rename = view().renameDialog();
    ASSERT_TRUE(rename && rename->isVisible());

    editAndAutosave(0.3);
    editAndAutosave(0.4);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(scroll->value(), 40);
    EXPECT_TRUE(rename && rename->isVisible());
    // The same pointer for each id means the cells were kept, not rebuilt with equal content.
    for (const auto& [id, cell] : cells) EXPECT_EQ(view().cell(id), cell);
}

TEST_F(LayoutsInPlaceTest, AnAutosaveKeepsTheListsSelection) {
    viewSettings.setFlag(ViewFlag::scenesListView, true);
    QCoreApplication::processEvents();
    ASSERT_EQ(made, 1);
    QListWidget* list = view().list();
    list->setCurrentRow(9);
    ASSERT_EQ(list->currentRow(), 9);
    editAndAutosave(0.35);
    EXPECT_EQ(made, 1);
    // Qt tracks the current row and the selection separately, so the selected items are checked
    // themselves.
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->row(list->selectedItems().front()), 9);
}

}  // namespace
}  // namespace qm
