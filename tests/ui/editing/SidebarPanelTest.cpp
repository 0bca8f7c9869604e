/*
 * Runs the sidebar over a whole app model and checks what its divider, scene list callbacks, add
 * menu, pickers and layer list do to the model. A test prepares sources, devices or files, builds
 * the panel for the main or the vertical switcher, then triggers menu actions or mouse events and
 * reads the library, the stores and the preview scene. The scene list is replaced by a recording
 * one, so its callbacks are called directly and the configurations it receives can be inspected.
 * Preparation usually comes before the panel is shown, as the menus are filled from the model's
 * state; a later device change needs a refresh and then a rebuild. The last tests use the RTSP
 * sheet alone.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QToolButton>

#include "AppModelFixture.h"
#include "GoldenImage.h"
#include "IndexedClip.h"
#include "KitApplication.h"
#include "ModelSidebarStudio.h"
#include "RecordingSceneList.h"
#include "WaitUntil.h"
#include "app/LayoutStore.h"
#include "app/MediaFolders.h"
#include "scene/BaseSource.h"
#include "sources/OverlayItem.h"
#include "sources/OverlayStore.h"
#include "sources/ShapeConfig.h"
#include "sources/WebBrowserSource.h"
#include "switcher/SwitcherEngine.h"
#include "ui/editing/AddSourceMenu.h"
#include "ui/editing/PreviewLayerList.h"
#include "ui/editing/RTSPAddSheet.h"
#include "ui/editing/SidebarPanel.h"
#include "ui/editing/SplitDivider.h"
#include "ui/kit/SlotPlaceholder.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/ViewSettings.h"
#include "ui/panels/ClipStillCache.h"
#include "ui/panels/MediaPickerTile.h"

namespace qm {
namespace {

// Gives the library a source with a chosen id, name and kind but no capture behind it: starting
// succeeds at once and stopping does nothing.
class StandInSource final : public BaseSource {
  public:
    using BaseSource::BaseSource;
    tl::expected<void, SourceError> start() override { return {}; }
    void stop() override {}
};

// Separators become "-", so one list comparison covers the order and the grouping of a menu.
QStringList titles(const QMenu& menu) {
    QStringList out;
    for (const QAction* action : menu.actions()) {
        out << (action->isSeparator() ? "-" : action->text());
    }
    return out;
}

namespace fs = std::filesystem;

// A failed save ends this helper and marks the test as failed, but the calling test runs on,
// because ASSERT returns from its own function only.
void writePNG(const fs::path& file) {
    QImage image(32, 18, QImage::Format_ARGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string())));
}

// Matches the exact text and searches this menu level only, so a submenu's entries need a second
// call on that submenu. Null means there is no such entry, which one test uses as its proof of
// absence.
QAction* entry(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) return action;
    }
    return nullptr;
}

class Sidebar : public testing::Test {
  protected:
    void SetUp() override {
        test::kitApplication();
        model = &f.build();
    }

    // Builds a new panel for the given switcher and drops the previous one, so menus and lists
    // obtained from an earlier panel must be fetched again. The factory counts the lists it makes,
    // and each list records its configurations in `lists`, whose last element is the latest.
    SidebarPanel& show(SwitcherEngine& switcher) {
        panel =
            std::make_unique<SidebarPanel>(test::sidebarStudio(*model), viewSettings, switcher,
                                           clipStills, [this](const SceneListConfig& config) {
                                               ++made;
                                               return new test::RecordingSceneList(lists, config);
                                           });
        panel->resize(260, 600);
        panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        return *panel;
    }

    void addSource(const std::string& id, const std::string& name, SourceKind kind) {
        // The library shares ownership of the source, so tests refer to it by id afterwards.
        model->library().registerSource(std::make_shared<StandInSource>(id, name, kind));
    }

    // Gives the scene one layer and returns the id of the last layout, relying on the store to
    // append.
    Uuid saveLayout(const std::string& name) {
        MixerScene scene;
        scene.layers.push_back(LayerState("camera:desk"));
        model->layoutStore().add(scene, name);
        return model->layoutStore().layouts().back().id;
    }

    std::vector<std::string> layoutNames() const {
        std::vector<std::string> names;
        for (const MixerScene& scene : model->layoutStore().layouts()) names.push_back(scene.name);
        return names;
    }

    test::TempDir folder;
    test::AppModelFixture f;
    AppModel* model = nullptr;
    ViewSettings viewSettings{f.settings};
    ClipStillCache clipStills;
    std::unique_ptr<SidebarPanel> panel;
    std::vector<SceneListConfig> lists;
    int made = 0;
};

TEST_F(Sidebar, TheDividerClampsItsDragAndTheNextDragStartsFromTheStoredFraction) {
    SidebarPanel& sidebar = show(model->switcher());
    // Half of the 600 pixel panel. The first drag starts from this fraction, 0.5.
    EXPECT_EQ(sidebar.layersPane().height(), 300);
    SplitDivider& divider = sidebar.divider();
    const QPoint at = divider.rect().center();
    QTest::mousePress(&divider, Qt::LeftButton, {}, at);
    // 60 of 600 pixels is 0.1, which takes the fraction from 0.5 to 0.6.
    QTest::mouseMove(&divider, at + QPoint(0, 60));
    EXPECT_DOUBLE_EQ(viewSettings.number(ViewNumber::sidebarLayersFraction), 0.6);
    // One drag keeps its start: the second move is measured from the press, not from 0.6.
    QTest::mouseMove(&divider, at + QPoint(0, 1000));
    EXPECT_DOUBLE_EQ(viewSettings.number(ViewNumber::sidebarLayersFraction), 0.85);
    QTest::mouseRelease(&divider, Qt::LeftButton, {}, at + QPoint(0, 1000));
    // The pixel limit is separate from the fraction's: 0.85 of 600 would be 510, but the pane
    // stops at 480 while the stored fraction stays 0.85.
    EXPECT_EQ(sidebar.layersPane().height(), 480);  // 600 − 120 at most
    EXPECT_EQ(f.settings.doubleValue("sidebarLayersFraction"), 0.85);

    QTest::mousePress(&divider, Qt::LeftButton, {}, at);
    QTest::mouseMove(&divider, at + QPoint(0, -60));
    // 0.85 less 0.1. Had the drag begun from the height on screen, 480 / 600 = 0.8, the result
    // would be 0.7.
    EXPECT_DOUBLE_EQ(viewSettings.number(ViewNumber::sidebarLayersFraction), 0.75);
    QTest::mouseMove(&divider, at + QPoint(0, -2000));
    QTest::mouseRelease(&divider, Qt::LeftButton, {}, at + QPoint(0, -2000));
    EXPECT_DOUBLE_EQ(viewSettings.number(ViewNumber::sidebarLayersFraction), 0.15);
    // The same two limits at the other end: 0.15 of 600 is 90 pixels, and the pane keeps 120.
    EXPECT_EQ(sidebar.layersPane().height(), 120);
}

TEST_F(Sidebar, TheSceneListCallbacksReachTheStore) {
    const Uuid a = saveLayout("A");
    const Uuid b = saveLayout("B");
    const Uuid c = saveLayout("C");
    show(model->switcher());
    ASSERT_FALSE(lists.empty());
    EXPECT_EQ(lists.back().layouts.size(), 3u);
    EXPECT_EQ(lists.back().mode, LayoutsViewMode::grid);
    // Taken once and used for all the calls below, so the callbacks must keep working by id and
    // current position after the layouts have changed.
    const SceneListConfig config = panel->sceneListConfig();

    // The target index counts positions before the removal: 3 is the end of three rows, so A goes
    // last.
    config.onMove({0}, 3);
    EXPECT_EQ(layoutNames(), (std::vector<std::string>{"B", "C", "A"}));
    // Rows 1 and 2 are C and A at this point; they move to the front together and keep their
    // order.
    config.onMove({1, 2}, 0);
    EXPECT_EQ(layoutNames(), (std::vector<std::string>{"C", "A", "B"}));
    config.onRename(b, "Bee");
    // An empty name is ignored, so "Bee" survives.
    config.onRename(b, "");
    // The copy goes directly after its original, not to the end.
    config.onDuplicate(a);
    EXPECT_EQ(layoutNames(), (std::vector<std::string>{"C", "A", "A copy", "Bee"}));
    config.onDelete(c);
    EXPECT_EQ(layoutNames(), (std::vector<std::string>{"A", "A copy", "Bee"}));
    // Every change is in the file, and the one list was shown it.
    model->flushSaves();
    // A second store reads the same file, so the count comes from disk and not from the first
    // store's memory. The flush above has to come first for the file to be up to date.
    LayoutStore reread(model->layoutStore().fileURL().filename().string());
    EXPECT_EQ(reread.layouts().size(), 3u);
    EXPECT_EQ(lists.back().layouts.size(), 3u);
    // The list widget is made once and then handed new configurations; it is not rebuilt for each
    // change.
    EXPECT_EQ(made, 1);

    viewSettings.setFlag(ViewFlag::scenesListView, true);
    EXPECT_EQ(lists.back().mode, LayoutsViewMode::list);
}

TEST_F(Sidebar, ATransitionSetOnTheLoadedSceneReachesPreviewAndOnAnotherOnlyTheStore) {
    const Uuid loaded = saveLayout("Loaded");
    const Uuid other = saveLayout("Other");
    SwitcherEngine& main = model->switcher();
    main.loadSceneToPreview(*model->layoutStore().layout(loaded));
    show(main);
    const SceneTransition wipe{"slide", std::nullopt, 0.8};
    // The other scene goes first, while the preview still has no transition, so a change leaking
    // into the preview would show.
    panel->sceneListConfig().onSetTransition(other, wipe);
    EXPECT_EQ(model->layoutStore().layout(other)->transition, wipe);
    EXPECT_EQ(main.previewScene().transition, std::nullopt);
    panel->sceneListConfig().onSetTransition(loaded, wipe);
    EXPECT_EQ(model->layoutStore().layout(loaded)->transition, wipe);
    EXPECT_EQ(main.previewScene().transition, wipe);
    EXPECT_EQ(lists.back().loadedID, loaded);
}

TEST_F(Sidebar, TheLibraryEntriesAddALayerOfAnExistingSourceToTheSidebarsSwitcher) {
    show(model->switcher());
    EXPECT_EQ(panel->addButton().toolTip(), "Add a source as a layer");
    QMenu* library = entry(panel->addMenu(), "From library")->menu();
    // An empty library still gets one line, and it is disabled so that it cannot be picked.
    EXPECT_EQ(titles(*library), QStringList{"Nothing in the library yet"});
    EXPECT_FALSE(library->actions().front()->isEnabled());

    addSource("camera:desk", "Desk Cam", SourceKind::camera);
    addSource("window:7", "Notes & Plans", SourceKind::window);
    model->settings().setEditCanvas(EditCanvas::vertical);
    show(model->verticalSwitcher());
    // Fetched again because the second panel brings its own menu.
    library = entry(panel->addMenu(), "From library")->menu();
    ASSERT_EQ(library->actions().size(), 2);
    EXPECT_EQ(library->actions()[1]->iconText(), "Notes & Plans");
    // Picking the same entry twice adds two layers that share one source, so the library still
    // holds two sources at the end.
    for (int i = 0; i < 2; ++i) library->actions()[0]->trigger();
    const auto& layers = model->verticalSwitcher().previewScene().layers;
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[1].sourceID, "camera:desk");
    EXPECT_EQ(model->verticalSwitcher().selectedLayerID(), layers[1].id);
    EXPECT_TRUE(model->switcher().previewScene().layers.empty());
    EXPECT_EQ(model->library().sources().size(), 2u);
}

TEST_F(Sidebar, DeviceEntriesAddTheirSourceAndALayerOrSayWhyThereIsNone) {
    f.cameras.addCamera("usb-1", "Desk Cam", {});
    f.screens.content.displays = {CaptureDisplay{77, 0, 0, 1920, 1080}};
    f.screens.content.windows = {test::listedWindow(9, "Notes & Plans", 800, 600)};
    f.screens.content.applications = {CaptureApplication{"editor", "Editor", 42}};
    model->refreshDevices();
    show(model->switcher());
    AddSourceMenu& menu = panel->addMenu();
    // Rebuilding fills the submenus from the device lists that were refreshed above.
    menu.rebuild();
    EXPECT_EQ(titles(menu), (QStringList{"From library",
                                         "Cues",
                                         "Template",
                                         "Snapshot",
                                         "-",
                                         "Video",
                                         "Display",
                                         "Window",
                                         "Applications",
                                         "NDI sources",
                                         "-",
                                         "Image…",
                                         "Video clip…",
                                         "IP camera (RTSP)…",
                                         "-",
                                         "Text",
                                         "3D Text",
                                         "Web browser",
                                         "Shape",
                                         "-",
                                         "Refresh devices"}));
    EXPECT_EQ(titles(*entry(menu, "Video")->menu()), QStringList{"Desk Cam"});
    EXPECT_EQ(titles(*entry(menu, "Display")->menu()), QStringList{"Display 77 (1920×1080)"});
    QMenu* windows = entry(menu, "Window")->menu();
    ASSERT_EQ(windows->actions().size(), 1);
    // The ampersand would mark a keyboard shortcut in an action's text. The icon text has such
    // markers resolved, so it is compared with the plain window title.
    EXPECT_EQ(windows->actions()[0]->iconText(), "Notes & Plans");
    EXPECT_EQ(titles(*entry(menu, "Applications")->menu()), QStringList{"Editor"});
    // The fixture has no NDI runtime.
    EXPECT_EQ(titles(*entry(menu, "NDI sources")->menu()),
              QStringList{"NDI runtime not installed"});

    struct Pick {
        const char* submenu;
        int index;
        SourceKind kind;
    };
    const Pick picks[] = {{"Video", 0, SourceKind::camera},
                          {"Display", 0, SourceKind::display},
                          {"Window", 0, SourceKind::window},
                          {"Applications", 0, SourceKind::application}};
    for (const Pick& pick : picks) {
        SCOPED_TRACE(pick.submenu);
        // The submenu is looked up on every pass, so no pointer to it has to survive the trigger
        // before.
        entry(menu, pick.submenu)->menu()->actions()[pick.index]->trigger();
        const auto& layers = model->switcher().previewScene().layers;
        ASSERT_FALSE(layers.empty());
        const auto source = model->library().sourceWithID(layers.back().sourceID);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->kind(), pick.kind);
        // The new layer is the last one in the scene and also becomes the selected one.
        EXPECT_EQ(model->switcher().selectedLayerID(), layers.back().id);
    }
    // The picks add up: none of them replaces the layer added before it.
    EXPECT_EQ(model->switcher().previewScene().layers.size(), 4u);
}

TEST_F(Sidebar, WithoutScreenAccessTheCaptureMenusSaySoAndApplicationsNeedADisplay) {
    // The screens are closed off, not merely empty. The second half of the test opens them with
    // nothing listed and expects different texts.
    f.screens.accessible = false;
    model->refreshDevices();
    AddSourceMenu& menu = show(model->switcher()).addMenu();
    EXPECT_EQ(titles(*entry(menu, "Video")->menu()), QStringList{"No cameras"});
    for (const char* submenu : {"Display", "Window"}) {
        SCOPED_TRACE(submenu);
        EXPECT_EQ(titles(*entry(menu, submenu)->menu()),
                  QStringList{"Grant Screen Recording first"});
        EXPECT_FALSE(entry(menu, submenu)->menu()->actions()[0]->isEnabled());
    }
    // Here the entry itself is missing, unlike the two above, which stay with a disabled
    // explanation.
    EXPECT_EQ(entry(menu, "Applications"), nullptr);

    f.screens.accessible = true;
    model->refreshDevices();
    // Both steps are needed: the refresh updates the model's device lists, and the rebuild carries
    // them into the menu.
    menu.rebuild();
    EXPECT_EQ(titles(*entry(menu, "Display")->menu()), QStringList{"No displays"});
    EXPECT_EQ(titles(*entry(menu, "Window")->menu()), QStringList{"No windows"});
}

TEST_F(Sidebar, GeneratedSourcesAndIPCamerasAddTheirSourceAndALayer) {
    model->settings().setEditCanvas(EditCanvas::vertical);
    SwitcherEngine& vertical = model->verticalSwitcher();
    AddSourceMenu& menu = show(vertical).addMenu();
    QMenu* shapes = entry(menu, "Shape")->menu();
    EXPECT_EQ(titles(*shapes), (QStringList{"Rectangle", "Square", "Circle", "Hexagon", "Octagon",
                                            "Star", "Heart"}));
    for (const QAction* shape : shapes->actions()) EXPECT_FALSE(shape->icon().isNull());
    struct Case {
        const char* text;
        const char* submenu;
        const char* name;
    };
    const Case cases[] = {
        {"Text", nullptr, "Text"},
        {"3D Text", nullptr, "3D TEXT"},
        {"Web browser", nullptr, "www.wikipedia.org"},  // the default start page
        {"Star", "Shape", "Star"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A case without a submenu is looked up in the add menu itself.
        const QMenu& from = c.submenu ? *entry(menu, c.submenu)->menu() : menu;
        const auto before = model->library().sources().size();
        entry(from, c.text)->trigger();
        // Counting the sources shows that the entry made a new one; the checks below tie the new
        // layer to that newest source.
        ASSERT_EQ(model->library().sources().size(), before + 1);
        const auto& layers = vertical.previewScene().layers;
        ASSERT_FALSE(layers.empty());
        EXPECT_EQ(layers.back().sourceID, model->library().sources().back()->id());
        EXPECT_EQ(model->library().displayNameForSource(layers.back().sourceID), c.name);
    }
    EXPECT_TRUE(model->switcher().previewScene().layers.empty());
    // Index 2 is the browser, as the cases added text, 3D text, browser and star in that order.
    const auto browser =
        model->library().browserSourceWithID(vertical.previewScene().layers[2].sourceID);
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->urlString(), SourceLibrary::kDefaultBrowserPage);

    entry(menu, "IP camera (RTSP)…")->trigger();
    RTSPAddSheet* sheet = menu.rtspSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->urlField().text().isEmpty());
    // The blanks around the address must not stop the sheet from accepting it. It points at the
    // local machine, and the layer is expected right after the click, without waiting for a
    // connection.
    sheet->urlField().setText(" rtsp://127.0.0.1:9/door ");
    sheet->nameField().setText("Door");
    sheet->addButton().click();
    const auto& layers = vertical.previewScene().layers;
    // Four layers from the cases and the camera on top of them.
    ASSERT_EQ(layers.size(), 5u);
    EXPECT_EQ(model->library().sourceWithID(layers.back().sourceID)->kind(), SourceKind::rtsp);
    EXPECT_EQ(model->library().displayNameForSource(layers.back().sourceID), "Door");
}

TEST_F(Sidebar, EachTemplateStoresItsOverlayAndPlacesItsLayerOnTheEditedCanvas) {
    model->settings().setEditCanvas(EditCanvas::vertical);
    SwitcherEngine& vertical = model->verticalSwitcher();
    AddSourceMenu& menu = show(vertical).addMenu();
    const QStringList menuTitles = titles(menu);
    EXPECT_EQ(menuTitles.indexOf("Template"), menuTitles.indexOf("Cues") + 1);
    EXPECT_EQ(menuTitles.indexOf("Snapshot"), menuTitles.indexOf("Template") + 1);
    QMenu* templates = entry(menu, "Template")->menu();
    struct Case {
        const char* title;
        const char* storedName;
        Size size;
        Point center;
    };
    // Sizes and centres are fractions of the canvas. The lower third, 0.42 × 0.16 about (0.24,
    // 0.86), spans 0.03 to 0.45 across and 0.78 to 0.94 down; the ticker covers 0.89 to 0.99 down
    // at full width. The stored name can be shorter than the menu title.
    const Case cases[] = {
        {"Starting Soon (animated)", "Starting Soon", {1, 1}, {0.5, 0.5}},
        {"Be Right Back", "BRB", {1, 1}, {0.5, 0.5}},
        {"Camera Frame (neon)", "Camera Frame", {1, 1}, {0.5, 0.5}},
        {"Scrolling Ticker", "Ticker", {1, 0.1}, {0.5, 0.94}},
        {"End Card (thanks)", "End Card", {1, 1}, {0.5, 0.5}},
        {"Countdown", "Countdown", {0.5, 0.5}, {0.5, 0.5}},
        {"Lower Third", "Lower Third", {0.42, 0.16}, {0.24, 0.86}},
        {"Spin Wheel (game)", "Spin Wheel", {0.42, 0.74}, {0.5, 0.5}},
        {"Dice Roll (game)", "Dice Roll", {0.4, 0.5}, {0.5, 0.5}},
    };
    QStringList expectedTitles;
    for (const Case& c : cases) expectedTitles << c.title;
    // This has to hold before the loop, which picks the templates by position and not by title.
    ASSERT_EQ(titles(*templates), expectedTitles);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.title);
        templates->actions()[static_cast<int>(i)]->trigger();
        ASSERT_EQ(model->overlayStore().overlays().size(), i + 1);
        const OverlayItem& item = model->overlayStore().overlays().back();
        EXPECT_EQ(item.name, c.storedName);
        // The source id is built from the stored overlay's id, which links the overlay, its
        // library source and the layer.
        const std::string sourceID = "overlay:" + item.id.toString();
        EXPECT_TRUE(model->library().sourceWithID(sourceID));
        const auto& layers = vertical.previewScene().layers;
        ASSERT_EQ(layers.size(), i + 1);
        EXPECT_EQ(layers.back().sourceID, sourceID);
        EXPECT_EQ(layers.back().size, c.size);
        EXPECT_EQ(layers.back().center, c.center);
        // Compared with a newly made layer, so the template must leave the default rotation alone
        // whatever that default is.
        EXPECT_EQ(layers.back().rotation, LayerState(sourceID).rotation);
    }
    EXPECT_TRUE(model->switcher().previewScene().layers.empty());
}

TEST_F(Sidebar, SnapshotsAddNoLayerAndCuesSayWhenThereAreNone) {
    AddSourceMenu& menu = show(model->switcher()).addMenu();
    EXPECT_EQ(titles(*entry(menu, "Cues")->menu()),
              QStringList{"No cues yet — prep media in the Media Studio"});
    EXPECT_EQ(titles(*entry(menu, "Snapshot")->menu()),
              (QStringList{"Snapshot Program", "Snapshot Preview"}));
    // Both snapshot entries are triggered over an empty scene, and neither may put a layer into
    // it.
    for (QAction* action : entry(menu, "Snapshot")->menu()->actions()) action->trigger();
    EXPECT_TRUE(model->switcher().previewScene().layers.empty());
}

// Keeps the order of the tiles. A caller that does not care about the order sorts the result.
std::vector<fs::path> tileFiles(const MediaPickerSheet& sheet) {
    std::vector<fs::path> files;
    for (const MediaPickerTile* tile : sheet.tiles()) files.push_back(tile->file());
    return files;
}

TEST_F(Sidebar, TheImagePickerOffersTheStudiosImagesOnceEachAndAPickAddsALayer) {
    const fs::path snapshot = snapshotsFolderURL() / "snap.png";
    writePNG(snapshot);
    // Sits in a folder the picker reads, so it must be left out for not being an image.
    test::writeFile(snapshotsFolderURL() / "notes.txt", "not an image");
    const fs::path outside = folder / "logo.png";
    const fs::path gone = folder / "gone.png";
    writePNG(outside);
    writePNG(gone);
    // Imported into the images folder and saved as sources; one copy then disappears.
    const std::string logoID = model->library().addImageSource(outside);
    const std::string goneID = model->library().addImageSource(gone);
    // The import finishes through the queue, so the queue has to be run while waiting. Going on
    // sooner could find the copies missing or not yet saved as sources.
    ASSERT_TRUE(test::waitUntil([&] {
        f.queue.runDue();
        return model->library().savedMediaURLs(SavedSource::Kind::image).size() == 2;
    }));
    // An image source's id is "image:" followed by the path of its file, here the imported copy
    // and not the original outside.
    const fs::path logoCopy = logoID.substr(std::string("image:").size());
    // The source stays saved while its file is gone, so the picker must check that the file
    // exists.
    fs::remove(goneID.substr(std::string("image:").size()));

    SwitcherEngine& main = model->switcher();
    AddSourceMenu& menu = show(main).addMenu();
    // Stands in for the file chooser and answers that nothing was chosen, so no dialog can block
    // the test.
    menu.setChooseFile([](QWidget&, MediaPickerSheet::Kind) { return std::nullopt; });
    entry(menu, "Image…")->trigger();
    MediaPickerSheet* sheet = menu.mediaPicker();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->kind(), MediaPickerSheet::Kind::image);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    std::vector<fs::path> offered = tileFiles(*sheet);
    std::sort(offered.begin(), offered.end());
    // The logo is both a file in the images folder and a saved source, yet may appear once. The
    // vanished copy, the text file and the two originals are absent.
    std::vector<fs::path> expected{logoCopy, snapshot};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(offered, expected);

    // Counted here rather than taken as zero, so that the check below measures what the pick adds.
    const auto layersBefore = main.previewScene().layers.size();
    const auto tile = std::find_if(sheet->tiles().begin(), sheet->tiles().end(),
                                   [&](auto* t) { return t->file() == snapshot; });
    ASSERT_NE(tile, sheet->tiles().end());
    QTest::mouseClick(*tile, Qt::LeftButton);
    const auto& layers = main.previewScene().layers;
    ASSERT_EQ(layers.size(), layersBefore + 1);
    // The snapshot is used where it lies: the id holds its own path, not that of a copy.
    EXPECT_EQ(layers.back().sourceID, "image:" + snapshot.string());
    EXPECT_EQ(main.selectedLayerID(), layers.back().id);
}

TEST_F(Sidebar, TheClipPickerOffersTheRecordedMoviesAndAPickAddsAClipLayer) {
    const fs::path movie = clipsFolderURL() / "loop.mp4";
    // Has to exist before the picker opens, since the picker lists what it finds in the clips
    // folder.
    ASSERT_TRUE(test::writeIndexedClip(movie, {.frames = 10}));
    model->settings().setEditCanvas(EditCanvas::vertical);
    SwitcherEngine& vertical = model->verticalSwitcher();
    AddSourceMenu& menu = show(vertical).addMenu();
    entry(menu, "Video clip…")->trigger();
    MediaPickerSheet* sheet = menu.mediaPicker();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->kind(), MediaPickerSheet::Kind::clip);
    ASSERT_EQ(tileFiles(*sheet), std::vector<fs::path>{movie});
    QTest::mouseClick(sheet->tiles()[0], Qt::LeftButton);
    const auto& layers = vertical.previewScene().layers;
    ASSERT_EQ(layers.size(), 1u);
    // The kind is read from the library, which shows that the pick registered the movie as a clip
    // and did not just add a layer.
    EXPECT_EQ(model->library().sourceWithID(layers.back().sourceID)->kind(), SourceKind::clip);
    EXPECT_TRUE(model->switcher().previewScene().layers.empty());
}

TEST_F(Sidebar, TheLayersPaneListsTopmostFirstWithKindAndName) {
    addSource("camera:desk", "Desk Cam", SourceKind::camera);
    addSource("still:logo", "Logo", SourceKind::still);
    addSource("display:1", "Display 1", SourceKind::display);
    SwitcherEngine& main = model->switcher();
    // Later layers are stacked above earlier ones, so the logo ends up as row 0 and the display as
    // row 2.
    for (const char* id : {"display:1", "camera:desk", "still:logo"}) main.addSourceLayer(id, true);
    SidebarPanel& sidebar = show(main);
    PreviewLayerList& list = sidebar.layers();
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0)->text(), "Logo");
    EXPECT_EQ(list.item(2)->text(), "Display 1");
    EXPECT_FALSE(list.item(0)->icon().isNull());
    // Item rectangles are in the viewport's coordinates, so the click goes to the viewport and not
    // to the list.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.item(2)).center());
    EXPECT_EQ(main.selectedLayerID(), main.previewScene().layers[0].id);
    // Taken after the click, so the selected bottom row is part of the reference image.
    EXPECT_TRUE(test::matchesGolden(sidebar.grab().toImage(), "sidebar-three-layers-scratch"));
}

// Text, 3D text and each shape show the add menu's symbol, not the still's photo.
TEST_F(Sidebar, EachLayerRowShowsTheSymbolOfWhatItsSourceIs) {
    SwitcherEngine& main = model->switcher();
    addSource("camera:desk", "Desk", SourceKind::camera);
    addSource("still:logo", "Logo", SourceKind::still);
    struct Case {
        std::string sourceID;
        std::string_view symbol;
    };
    // The last id was never registered, which covers the fallback symbol for a layer whose source
    // is unknown.
    const std::vector<Case> cases = {
        {model->library().addTextSource(), "textformat"},
        {model->library().addText3DSource(), "cube"},
        {model->library().addShapeSource(ShapeType::star), "star"},
        {model->library().addShapeSource(ShapeType::circle), "circle"},
        {model->library().addBrowserSource("https://example.test"), "safari"},
        {"camera:desk", "camera"},
        {"still:logo", "photo"},
        {"still:gone", "square"},
    };
    for (const Case& c : cases) main.addSourceLayer(c.sourceID, true);
    PreviewLayerList& list = show(main).layers();
    ASSERT_EQ(list.count(), static_cast<int>(cases.size()));
    // Icons have no comparison of their own, so both are rendered at one size and compared by
    // pixels.
    const auto drawn = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // With eight cases, row 0 is case 7 and row 7 is case 0.
        const Case& c = cases[cases.size() - 1 - i];  // the topmost layer is the first row
        SCOPED_TRACE(std::string(c.symbol));
        EXPECT_EQ(drawn(list.item(static_cast<int>(i))->icon()), drawn(symbolIcon(c.symbol)));
    }
}

TEST_F(Sidebar, TheAddMenuLooksAsItDid) {
    AddSourceMenu& menu = show(model->switcher()).addMenu();
    // A popup returns at once, whereas running the menu modally would block here until it was
    // closed.
    menu.popup(panel->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_TRUE(test::matchesGolden(menu.grab().toImage(), "add-source-menu"));
    menu.hide();
}

TEST(RTSPSheet, AddIsEnabledOnlyForAnRTSPAddressAndPassesBothTextsAsTyped) {
    test::kitApplication();
    std::vector<std::pair<QString, QString>> added;
    RTSPAddSheet sheet(
        "", "", [&](const QString& url, const QString& name) { added.emplace_back(url, name); });
    EXPECT_EQ(sheet.windowTitle(), "IP camera (RTSP)");
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    // The check ignores letter case and blanks around the address, but the scheme must be exactly
    // rtsp: the rtsps address is refused.
    const std::pair<const char*, bool> cases[] = {
        {"rtsp://cam", true}, {" RTSP://Cam ", true}, {"rtsps://cam", false}, {"http://cam", false},
        {"", false},
    };
    for (const auto& [url, enabled] : cases) {
        SCOPED_TRACE(url);
        sheet.urlField().setText(url);
        EXPECT_EQ(sheet.addButton().isEnabled(), enabled);
    }
    sheet.urlField().setText(" RTSP://Cam ");
    sheet.nameField().setText(" Door ");
    sheet.addButton().click();
    // The blanks and capitals come through unchanged, so the leniency of the check does not alter
    // what is passed on. The single entry also shows that one click reports once.
    EXPECT_EQ(added, (std::vector<std::pair<QString, QString>>{{" RTSP://Cam ", " Door "}}));

    RTSPAddSheet filled("rtsp://given", "Given", [](const QString&, const QString&) {});
    EXPECT_EQ(filled.urlField().text(), "rtsp://given");
    EXPECT_EQ(filled.nameField().text(), "Given");
    // The address given at construction enables the button without an edit.
    EXPECT_TRUE(filled.addButton().isEnabled());
}

TEST(RTSPSheet, EachFieldShowsItsWholePlaceholder) {
    test::kitApplication();
    RTSPAddSheet sheet("", "", [](const QString&, const QString&) {});
    // The fields get their final widths from the layout once the sheet is shown; measuring earlier
    // would use provisional sizes.
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    for (QLineEdit* field : {&sheet.urlField(), &sheet.nameField()}) {
        SCOPED_TRACE(field->placeholderText().toStdString());
        QStyleOptionFrame option;
        // Copies the field's state, rectangle and font into the option but not the frame width,
        // which is set separately because the style may subtract it from the contents.
        option.initFrom(field);
        option.lineWidth =
            field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
        const QRect text =
            field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
        // The line edit keeps two more pixels on each side of its text.
        const int room =
            text.width() - field->textMargins().left() - field->textMargins().right() - 4;
        // Compares the remaining width with the placeholder in the field's own font, so a longer
        // text or a narrower sheet fails here instead of being cut off on screen.
        EXPECT_GE(room, field->fontMetrics().horizontalAdvance(field->placeholderText()));
    }
}

}  // namespace
}  // namespace qm
