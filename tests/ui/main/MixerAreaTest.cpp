/*
 * Drives the whole main view through real clicks and model changes and checks that its parts stay
 * in step: the monitors row, the resize handle, the toolbar, the status strip, the vertical layer
 * list, the workspace tabs and the inspector. Each test starts from a shown view on a freshly
 * built model. Results are read from the model, the stored settings or the lists the fixture keeps
 * of what it was asked to open. Much of it is about which of the two switchers, main or vertical,
 * a part acts on.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "MainWindowFixture.h"
#include "scene/MixerScene.h"
#include "switcher/SwitcherEngine.h"
#include "ui/editing/SidebarPanel.h"
#include "ui/inspector/EffectsSection.h"
#include "ui/inspector/LayerInspector.h"
#include "ui/inspector/LookTile.h"
#include "ui/inspector/VideoEffectBrowser.h"
#include "ui/inspector/VideoFilterEditor.h"
#include "ui/kit/SliderRow.h"
#include "ui/main/CanvasMonitor.h"
#include "ui/main/CanvasTabBar.h"
#include "ui/main/InspectorColumn.h"
#include "ui/main/MainView.h"
#include "ui/main/MixerArea.h"
#include "ui/main/MonitorsRow.h"
#include "ui/main/ResizeHandle.h"
#include "ui/main/StatusStrip.h"
#include "ui/main/TabButton.h"
#include "ui/main/WorkspaceTabBar.h"

namespace qm {
namespace {

// Reduces the row to its kinds in display order, so a lineup can be compared with one expected
// list.
std::vector<MonitorKind> kinds(const MonitorsRow& row) {
    std::vector<MonitorKind> out;
    for (const MonitorSlot& slot : row.lineup()) out.push_back(slot.kind);
    return out;
}

// The view is declared after the fixture and so is destroyed before it, while the model it shows
// still exists.
class MainViewTest : public testing::Test {
  protected:
    void SetUp() override {
        model = &fixture.f.build();
        view = std::make_unique<MainView>(fixture.context());
        // The fixed size matters to the height test: the monitors are fitted to the width of the
        // row, and the bounds 120 and 300 are checked for this window.
        view->resize(1280, 800);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // Looked up on each call, so it still holds after a test has replaced the view.
    MonitorsRow& row() const { return view->mixerArea().monitors(); }

    test::MainWindowFixture fixture;
    AppModel* model = nullptr;
    std::unique_ptr<MainView> view;
};

// Starts with studio mode on and the vertical canvas shown, which gives three monitors, then takes
// away one at a time. Each change must rebuild the row at once, as no events are processed before
// the next check.
TEST_F(MainViewTest, TheMonitorsFollowStudioModeTheVerticalSwitchAndTheEditedCanvas) {
    using K = MonitorKind;
    ASSERT_TRUE(model->switcher().studioMode());
    EXPECT_EQ(kinds(row()), (std::vector{K::preview, K::program, K::vertical}));
    EXPECT_EQ(&view->sidebar().switcher(), &model->switcher());
    ASSERT_EQ(row().monitors().size(), 3u);

    fixture.viewSettings.setFlag(ViewFlag::showVerticalCanvas, false);
    EXPECT_EQ(kinds(row()), (std::vector{K::preview, K::program}));
    EXPECT_EQ(row().monitors().size(), 2u);

    model->switcher().setStudioMode(false);
    EXPECT_EQ(kinds(row()), (std::vector{K::preview}));

    auto* bar = view->findChild<CanvasTabBar*>();
    ASSERT_TRUE(bar);
    // Clicking the tab must change the model, the stored setting and the selected look of both
    // tabs together.
    QTest::mouseClick(&bar->verticalTab(), Qt::LeftButton);
    EXPECT_EQ(model->settings().editCanvas(), EditCanvas::vertical);
    EXPECT_EQ(fixture.f.settings.stringValue("Quillmarrow.editCanvas"), "vertical");
    EXPECT_TRUE(bar->verticalTab().selected());
    EXPECT_FALSE(bar->horizontalTab().selected());
    // On the vertical canvas the main program stays in the row as the last monitor.
    EXPECT_EQ(kinds(row()).back(), K::program);
    // The sidebar and the rail now act on the vertical switcher.
    EXPECT_EQ(&view->sidebar().switcher(), &model->verticalSwitcher());
}

// The height on screen is fitted to the row, while a drag changes the stored height. The two can
// differ, so the drag is checked against the setting and not against the widgets.
TEST_F(MainViewTest, MonitorsTakeTheEffectiveHeightAndTheHandleDragsTheStoredOne) {
    const double height = row().pictureHeight();
    EXPECT_GE(height, 120);
    EXPECT_LE(height, 300);
    for (CanvasMonitor* monitor : row().monitors()) {
        // A monitor is its rounded picture height plus a fixed 26 pixels, the same for each kind.
        EXPECT_EQ(monitor->height(), static_cast<int>(std::lround(height)) + 26);
    }
    auto* handle = view->findChild<ResizeHandle*>();
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->cursor().shape(), Qt::SizeVerCursor);
    const QPoint at = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    // Far more than the stored height allows, so the result is the lower clamp of 150 whatever the
    // height was before.
    QTest::mouseMove(handle, at + QPoint(0, -600));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at + QPoint(0, -600));
    EXPECT_EQ(fixture.viewSettings.number(ViewNumber::monitorHeight), 150);
    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    QTest::mouseMove(handle, at + QPoint(0, 40));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at + QPoint(0, 40));
    // The second drag starts from the stored 150, so 40 pixels down give 190. Had the 600 pixel
    // overshoot been kept, the result would still be 150.
    EXPECT_EQ(fixture.viewSettings.number(ViewNumber::monitorHeight), 190);
}

TEST_F(MainViewTest, ToolbarButtonsOpenTheirWindowsAndToggleThePresenterAndMiniMode) {
    QToolButton* studio = nullptr;
    QToolButton* presenter = nullptr;
    QToolButton* mini = nullptr;
    QToolButton* gear = nullptr;
    // The buttons are picked by their tooltips, so a changed help text or shortcut in the toolbar
    // makes the ASSERT below fail.
    for (auto* button : view->toolBar().findChildren<QToolButton*>()) {
        const QString help = button->toolTip();
        if (help.startsWith("Media Studio")) studio = button;
        if (help ==
            "Presenter tools — zoom + annotate the screen you're sharing "
            "(Ctrl+Alt+Super+P)")
            presenter = button;
        if (help == "Mini mode — floating always-on-top controls (Ctrl+Alt+Super+M)") mini = button;
        if (help == "Settings (Ctrl+,)") gear = button;
    }
    ASSERT_TRUE(studio && presenter && mini && gear);
    studio->click();
    gear->click();
    // Ids in click order: the studio button first, then the gear.
    EXPECT_EQ(fixture.opened, (std::vector<QString>{"qm-studio", "settings"}));

    presenter->click();
    EXPECT_TRUE(fixture.f.bar->visible);
    presenter->click();
    EXPECT_FALSE(fixture.f.bar->visible);
    // Two clicks, but one show: the second click has to hide the bar and not show it again.
    EXPECT_EQ(fixture.f.bar->shows, 1);

    mini->click();
    EXPECT_TRUE(model->presenting().miniMode());
    mini->click();
    EXPECT_FALSE(model->presenting().miniMode());
}

TEST_F(MainViewTest, TheStripReadsTheCountersAndCamIsInertWithoutTheModule) {
    auto* strip = view->toolBar().findChild<StatusStrip*>();
    ASSERT_TRUE(strip);
    model->stats().setDiskFreePercent(7);
    EXPECT_TRUE(strip->diskText().text().contains("7%"));
    // The label holds rich text with the colour written into it, so the low disk warning is found
    // by searching for the red theme colour in the same format.
    EXPECT_TRUE(
        strip->diskText().text().contains(themeColor(ThemeColor::red).name(QColor::HexArgb)));
    // A precondition: with an activated module the click below could change the setting, and the
    // test would no longer be about the inert button.
    ASSERT_NE(model->devices().extensionStatus().kind,
              SystemExtensionManager::Status::Kind::activated);
    const bool before = model->settings().virtualCameraEnabled();
    strip->cameraButton().click();
    EXPECT_EQ(model->settings().virtualCameraEnabled(), before);
    EXPECT_EQ(strip->cameraButton().toolTip(), "Virtual camera not installed");

    // A click on NDI toggles the output once; without a runtime the log and the pill say so.
    ASSERT_FALSE(model->ndi().ndiAvailable());
    const auto lines = model->messageLog().lines().size();
    strip->ndiButton().click();
    // Exactly one more line shows that a single click toggles once; a signal connected twice would
    // add two.
    ASSERT_EQ(model->messageLog().lines().size(), lines + 1);
    EXPECT_EQ(model->messageLog().lines().back(),
              "NDI is unavailable on this machine: the NDI runtime is not installed.");
    EXPECT_FALSE(model->ndi().ndiSending());
    EXPECT_TRUE(strip->ndiButton().toolTip().startsWith("NDI runtime not installed"));
}

TEST_F(MainViewTest, TheVerticalLayerListShowsTopmostFirstAndSelectsOnTheVerticalSwitcher) {
    SwitcherEngine& vertical = model->verticalSwitcher();
    MixerScene scene;
    // Given in neither ascending nor descending z order, so a list that merely kept or reversed
    // the insertion order would fail. With z values 0, 2 and 1 the topmost-first order is over,
    // mid, under.
    for (const auto& [source, z] :
         {std::pair{"camera:under", 0}, {"camera:over", 2}, {"camera:mid", 1}}) {
        LayerState layer(source);
        layer.zOrder = z;
        scene.layers.push_back(layer);
    }
    vertical.setScene(scene, true);
    auto* list = qobject_cast<QListWidget*>(row().verticalLayerList());
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->isVisible());
    // The vertical monitor is the last one in the starting lineup, and its tool button shows and
    // hides the layer list.
    auto* toggle = row().monitors().back()->findChild<QToolButton*>();
    ASSERT_TRUE(toggle);
    toggle->click();
    EXPECT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), 3);
    const std::vector<std::string> expected = {"camera:over", "camera:mid", "camera:under"};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(list->item(row)->text().toStdString(),
                  model->library().displayNameForSource(expected[static_cast<std::size_t>(row)]));
    }
    // Item views take mouse events on their viewport, so the click goes there, at the centre of
    // the second row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    ASSERT_TRUE(vertical.selectedLayerID());
    EXPECT_EQ(vertical.selectedLayer()->sourceID, "camera:mid");
    // The main switcher must not pick up a selection made in the vertical list.
    EXPECT_FALSE(model->switcher().selectedLayerID());
}

TEST_F(MainViewTest, WorkspaceTabsAreFourDeckFirstAndPickThePage) {
    EXPECT_EQ(workspaceTabFromRawValue("Deck"), WorkspaceTab::deck);
    EXPECT_EQ(workspaceTabFromRawValue("Status"), WorkspaceTab::status);
    // The match is exact: wrong case, an empty text and a trailing space each give no tab.
    for (const char* other : {"deck", "AUDIO", "", "Show "}) {
        EXPECT_FALSE(workspaceTabFromRawValue(other)) << other;
    }
    auto* bar = view->findChild<WorkspaceTabBar*>();
    ASSERT_TRUE(bar);
    // The fixture notes each page it is asked to make, and building the view asks once, for Deck.
    EXPECT_EQ(fixture.workspaceTabs, std::vector{WorkspaceTab::deck});
    for (WorkspaceTab chosen : {WorkspaceTab::audio, WorkspaceTab::deck}) {
        // The enum value serves as the index, so the order of the enum must equal the order of the
        // buttons.
        QTest::mouseClick(bar->tabs()[static_cast<std::size_t>(chosen)], Qt::LeftButton);
        ASSERT_EQ(bar->tabs().size(), 4u);
        EXPECT_EQ(bar->tabs()[0]->text(), "Deck");
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(bar->tabs()[i]->selected(), kAllWorkspaceTabs[i] == chosen);
        }
        EXPECT_EQ(view->mixerArea().tab(), chosen);
        EXPECT_EQ(fixture.workspaceTabs.back(), chosen);
    }
    // Switching pages must not leave earlier workspace columns behind in the view.
    EXPECT_EQ(view->findChildren<QWidget*>("WorkspaceColumn").size(), 1);

    // A view made anew opens on Deck again.
    QTest::mouseClick(bar->tabs()[static_cast<std::size_t>(WorkspaceTab::status)], Qt::LeftButton);
    ASSERT_EQ(view->mixerArea().tab(), WorkspaceTab::status);
    const auto asked = fixture.workspaceTabs.size();
    // The new view is constructed before the assignment destroys the old one, so for a moment both
    // exist on the same model.
    view = std::make_unique<MainView>(fixture.context());
    EXPECT_EQ(view->mixerArea().tab(), WorkspaceTab::deck);
    // One more request than before, for Deck: the Status page chosen in the old view is not
    // carried over.
    ASSERT_EQ(fixture.workspaceTabs.size(), asked + 1);
    EXPECT_EQ(fixture.workspaceTabs.back(), WorkspaceTab::deck);
    EXPECT_TRUE(view->findChild<WorkspaceTabBar*>()->tabs()[0]->selected());
}

// Edits a layer that exists on the vertical switcher, through the effects section and then through
// a looks tile, and checks after each step that the change landed there.
TEST_F(MainViewTest, TheInspectorOfAVerticalLayerEditsTheVerticalSwitcher) {
    SwitcherEngine& vertical = model->verticalSwitcher();
    MixerScene scene = vertical.previewScene();
    LayerState layer("camera:v");
    scene.layers.push_back(layer);
    vertical.setScene(scene, true);
    vertical.setSelectedLayerID(layer.id);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    auto* inspector =
        qobject_cast<LayerInspector*>(view->mixerArea().inspectorColumn().inspector());
    ASSERT_TRUE(inspector);
    EXPECT_EQ(&inspector->switcher(), &vertical);
    ASSERT_TRUE(inspector->showsLayer());

    EffectsSection& effects = *inspector->effects();
    effects.addButton()->menu()->actions().at(3)->trigger();  // hue, which has a parameter
    QCoreApplication::processEvents();
    ASSERT_EQ(vertical.layerVideoFilters(layer.id).size(), 1u);
    effects.openEditor(vertical.layerVideoFilters(layer.id)[0].id);
    ASSERT_TRUE(effects.filterEditor());
    // The slider counts in steps, so kSliderSteps is its top end; for the hue angle that maps to
    // 180.
    effects.filterEditor()->paramRows().at(0).slider->setValue(kSliderSteps);
    EXPECT_DOUBLE_EQ(vertical.layerVideoFilters(layer.id)[0].params.at("angle"), 180);
    effects.popover()->close();

    inspector->openLooks();
    ASSERT_TRUE(inspector->looksSheet());
    // Made without a parent, so the test owns the menu and must delete it.
    std::unique_ptr<QMenu> menu(inspector->looksSheet()->builtInTiles().at(15)->makeMenu(nullptr));
    menu->actions().at(0)->trigger();
    // The count equals that of the preset alone: applying a look replaces the hue filter added
    // above and does not append to it.
    EXPECT_EQ(vertical.layerVideoFilters(layer.id).size(),
              VideoEffectPreset::builtIns()[15].filters.size());
    // Either the main preview has no layers, or it has no filters under this layer's id; both mean
    // that the edit stayed on the vertical switcher.
    EXPECT_TRUE(model->switcher().previewScene().layers.empty() ||
                model->switcher().layerVideoFilters(layer.id).empty());
    inspector->looksSheet()->close();
}

}  // namespace
}  // namespace qm
