/*
 * Tests the layouts browser in its grid and list modes: cells, badges, context menu, rename
 * dialog, drag order and thumbnails. A SceneListConfig carries the layouts and the callbacks into
 * a LayoutsGridView; user actions come back through those callbacks, which a Recorder stores for
 * the test to compare. The view does not change the layouts itself, so a test publishes new state
 * with setConfig. Thumbnails are tested with hand-made buffers and with a real compositor stepped
 * by manual clocks.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "GoldenImage.h"
#include "KitApplication.h"
#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "platform/gpu/GpuContext.h"
#include "render/CompositorEngine.h"
#include "render/FrameClock.h"
#include "scene/StaticSource.h"
#include "ui/inspector/LayoutCell.h"
#include "ui/inspector/LayoutThumbnail.h"
#include "ui/inspector/LayoutsGridView.h"
#include "ui/inspector/LayoutsMenu.h"

namespace qm {
namespace {

// badges() is searched for these exact strings, so they have to change together with the tooltips
// in the view.
const QString kLoadedTip = QStringLiteral("Loaded for editing — changes auto-save into this scene");
const QString kTransitionTip = QStringLiteral("Has an assigned transition");
const QString kVerticalTip =
    QStringLiteral("Has an embedded 9:16 design — loading switches BOTH outputs");

// Scenes made here differ by ID even when the names are equal. Zero layers are allowed, which the
// cases with only a vertical design need.
MixerScene layout(const std::string& name, int layers = 1) {
    MixerScene scene;
    scene.name = name;
    for (int i = 0; i < layers; ++i) scene.layers.emplace_back("cam");
    return scene;
}

// Separators become a dash of their own, so both the count and the last entry of a menu can be
// checked with them included.
QStringList entries(QMenu& menu) {
    QStringList texts;
    for (QAction* action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return texts;
}

// Returns nullptr when no entry with that title opens a submenu, so the result has to be checked
// before use.
QMenu* submenu(QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->menu() && action->text() == title) return action->menu();
    return nullptr;
}

// Recording closures over a config of the given layouts.
struct Recorder {
    std::vector<Uuid> loads, deletes, duplicates, creates, removes;
    std::vector<std::pair<Uuid, std::string>> renames;
    std::vector<std::pair<std::vector<int>, int>> moves;
    std::vector<std::pair<Uuid, std::optional<SceneTransition>>> transitions;

    // The closures keep a pointer to this Recorder, so it must stay at its address for as long as
    // a view may call them. With optional false only load, delete and rename are set, and the rest
    // stay empty.
    SceneListConfig config(std::vector<MixerScene> layouts, bool optional = true) {
        SceneListConfig c;
        c.layouts = std::move(layouts);
        c.onLoad = [this](const MixerScene& s) { loads.push_back(s.id); };
        c.onDelete = [this](const Uuid& id) { deletes.push_back(id); };
        c.onRename = [this](const Uuid& id, const std::string& n) { renames.emplace_back(id, n); };
        if (!optional) return c;
        c.onMove = [this](const std::vector<int>& o, int d) { moves.emplace_back(o, d); };
        c.onDuplicate = [this](const Uuid& id) { duplicates.push_back(id); };
        c.onSetTransition = [this](const Uuid& id, const std::optional<SceneTransition>& t) {
            transitions.emplace_back(id, t);
        };
        c.onCreateVertical = [this](const Uuid& id) { creates.push_back(id); };
        c.onRemoveVertical = [this](const Uuid& id) { removes.push_back(id); };
        return c;
    }
};

class LayoutsGridViewTest : public ::testing::Test {
  protected:
    // Qt needs an application object before the first widget is created.
    void SetUp() override { test::kitApplication(); }
    // Showing the view and processing events lays out the cells, so their sizes, pixels and click
    // positions are real by the time a test uses them.
    std::unique_ptr<LayoutsGridView> view(const SceneListConfig& config) {
        auto made = std::make_unique<LayoutsGridView>(config, queue_, clock_);
        made->resize(260, 400);
        made->show();
        QCoreApplication::processEvents();
        return made;
    }
    // Declared before the queue because the queue is built from it, and members are initialised in
    // order of declaration.
    ManualHostClock clock_;
    ManualMainQueue queue_{clock_};
    Recorder r_;
};

TEST_F(LayoutsGridViewTest, onlyTheLoadedCellIsOutlinedAndBadged) {
    // Equal names make sure the loaded cell is found by ID and not by name.
    const MixerScene a = layout("Same"), b = layout("Same");
    SceneListConfig config = r_.config({a, b});
    config.loadedID = b.id;
    auto v = view(config);
    EXPECT_TRUE(v->cell(b.id)->loaded());
    EXPECT_TRUE(v->cell(b.id)->badges().contains(kLoadedTip));
    EXPECT_FALSE(v->cell(a.id)->loaded());
    EXPECT_FALSE(v->cell(a.id)->badges().contains(kLoadedTip));
    const QImage loaded = v->cell(b.id)->grab().toImage();
    // Column 0 lies on the outline, and a third of the way down avoids the corners. The bounds
    // accept a yellowish colour, with strong red and green and little blue, instead of one exact
    // shade.
    const QColor edge = loaded.pixelColor(0, loaded.height() / 3);
    EXPECT_GT(edge.red(), 150);
    EXPECT_GT(edge.green(), 120);
    EXPECT_LT(edge.blue(), 100);
}

TEST_F(LayoutsGridViewTest, verticalDesignsDecideBadgeShapeAndMenu) {
    struct Case {
        const char* name;
        int layers;
        bool design;
        bool badge, portrait, add, remove;
    };
    // The badge and the remove entry need both layers and a design. A scene with a design only is
    // drawn in portrait and offers neither entry, and a scene without a design can get one.
    const Case cases[] = {{"layers and design", 1, true, true, false, false, true},
                          {"design only", 0, true, false, true, false, false},
                          {"no design", 1, false, false, false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MixerScene scene = layout(c.name, c.layers);
        if (c.design) scene.verticalLayers = std::vector<LayerState>{LayerState("cam")};
        auto v = view(r_.config({scene}));
        LayoutCell* cell = v->cell(scene.id);
        EXPECT_EQ(cell->badges().contains(kVerticalTip), c.badge);
        EXPECT_EQ(cell->thumbnail()->portrait(), c.portrait);
        auto menu = v->menuFor(scene.id);
        const QStringList texts = entries(*menu);
        EXPECT_EQ(texts.contains(QStringLiteral("Add 9:16 design (from current vertical canvas)")),
                  c.add);
        EXPECT_EQ(texts.contains(QStringLiteral("Remove 9:16 design")), c.remove);
        // Triggers whichever of the two entries is present, so the counts below show that the
        // callback fires and that the other one stays silent.
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("Remove 9:16 design") ||
                action->text().startsWith(QStringLiteral("Add 9:16")))
                action->trigger();
        }
        EXPECT_EQ(r_.removes.size(), c.remove ? 1u : 0u);
        EXPECT_EQ(r_.creates.size(), c.add ? 1u : 0u);
        // Assigning in place keeps the address the closures point to while it clears what this
        // case recorded.
        r_ = Recorder();
    }
}

TEST_F(LayoutsGridViewTest, withoutOptionalClosuresTheMenuHoldsRenameAndDelete) {
    const MixerScene a = layout("A");
    auto v = view(r_.config({a}, false));
    auto menu = v->menuFor(a.id);
    EXPECT_EQ(entries(*menu), (QStringList{QStringLiteral("Rename…"), QStringLiteral("Delete")}));
    // Delete is the last entry, and triggering it reports the ID straight away.
    menu->actions().back()->trigger();
    EXPECT_EQ(r_.deletes, std::vector<Uuid>{a.id});
}

TEST_F(LayoutsGridViewTest, transitionMenuMarksTheCurrentTransitionAndSendsTheChosenOne) {
    CustomTransition wipe;
    wipe.name = "Wipe";
    wipe.duration = 1.25;
    // Never added to a config, so a scene that refers to it has a custom transition the list does
    // not know.
    CustomTransition gone;
    SceneTransition slide;
    slide.kind = "slide";
    SceneTransition custom;
    // A kind is set next to the custom ID to show that the ID decides which entry is marked.
    custom.kind = "crossfade";
    custom.customID = wipe.id;
    SceneTransition missing;
    // An unknown ID marks nothing, not even the default, because the scene does have a transition
    // of its own.
    missing.customID = gone.id;
    struct Case {
        const char* name;
        std::optional<SceneTransition> transition;
        bool customs;
        QString marked;  // empty: none
    };
    const Case cases[] = {
        {"none", std::nullopt, true, QStringLiteral("✓ Default (global)")},
        {"built-in", slide, true, QStringLiteral("✓ Slide")},
        {"custom naming a kind", custom, true, QStringLiteral("✓ Wipe")},
        {"custom no longer listed", missing, true, QString()},
        {"no customs", slide, false, QStringLiteral("✓ Slide")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MixerScene scene = layout("A");
        scene.transition = c.transition;
        SceneListConfig config = r_.config({scene});
        if (c.customs) config.customTransitions = {wipe};
        auto v = view(config);
        auto menu = v->menuFor(scene.id);
        QMenu* transitions = submenu(*menu, QStringLiteral("Transition into this scene"));
        ASSERT_NE(transitions, nullptr);
        const QStringList texts = entries(*transitions);
        QStringList marks;
        for (const QString& text : texts)
            if (text.startsWith(QStringLiteral("✓ "))) marks << text;
        EXPECT_EQ(marks, c.marked.isEmpty() ? QStringList() : QStringList{c.marked});
        // The default, five built-in kinds and a separator make 7; a custom transition adds its
        // own entry and a second separator, which makes 9.
        EXPECT_EQ(texts.size(), c.customs ? 9 : 7);
        EXPECT_NE(texts.back(), QStringLiteral("—"));
    }

    // What each entry sends.
    MixerScene scene = layout("A");
    SceneListConfig config = r_.config({scene});
    config.customTransitions = {wipe};
    auto v = view(config);
    auto menu = v->menuFor(scene.id);
    for (QAction* action : submenu(*menu, QStringLiteral("Transition into this scene"))->actions())
        if (!action->isSeparator()) action->trigger();
    // Seven entries remain without the two separators. The indexes below depend on this count, so
    // the test stops here if it is wrong.
    ASSERT_EQ(r_.transitions.size(), 7u);
    // The default entry sends an empty optional, which clears the scene's own transition.
    EXPECT_FALSE(r_.transitions[0].second.has_value());
    const std::pair<const char*, double> builtIns[] = {{"cut", 0.5},
                                                       {"crossfade", 0.5},
                                                       {"slide", 0.5},
                                                       {"shrinkToCorner", 0.8},
                                                       {"matchMove", 0.6}};
    for (std::size_t i = 0; i < 5; ++i) {
        // Offset by one because the default entry comes first.
        const auto& sent = r_.transitions[i + 1].second;
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(sent->kind, std::optional<std::string>(builtIns[i].first));
        EXPECT_FALSE(sent->customID.has_value());
        EXPECT_DOUBLE_EQ(sent->duration, builtIns[i].second);
    }
    // A custom entry sends its ID without a kind, together with the duration of 1.25 taken from
    // the custom transition.
    const auto& sent = r_.transitions[6].second;
    EXPECT_FALSE(sent->kind.has_value());
    EXPECT_EQ(sent->customID, wipe.id);
    EXPECT_DOUBLE_EQ(sent->duration, 1.25);
    for (const auto& [id, t] : r_.transitions) EXPECT_EQ(id, scene.id);
}

TEST_F(LayoutsGridViewTest, cellClicksLoadEachTimeAndTheSelectedRowOnlyOnce) {
    const MixerScene a = layout("A"), b = layout("B");
    auto v = view(r_.config({a, b}));
    // Clicking the same cell again loads it again; unlike the list, the grid does not need a
    // change of selection.
    QTest::mouseClick(v->cell(a.id), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseClick(v->cell(a.id), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(r_.loads, (std::vector<Uuid>{a.id, a.id}));

    r_.loads.clear();
    SceneListConfig list = r_.config({a, b});
    list.mode = LayoutsViewMode::list;
    v->setConfig(list);
    QCoreApplication::processEvents();
    // With no row selected at first, choosing row 1 is a real change. The two calls after it
    // select what is already selected and must not load again.
    EXPECT_TRUE(v->list()->selectedItems().isEmpty());
    v->list()->setCurrentRow(1);
    v->list()->setCurrentRow(1);
    v->list()->item(1)->setSelected(true);
    EXPECT_EQ(r_.loads, std::vector<Uuid>{b.id});
}

TEST_F(LayoutsGridViewTest, renameSendsTheFieldAsTypedAndCancelSendsNothing) {
    const MixerScene a = layout("Old");
    auto v = view(r_.config({a}));
    // Cancel goes first, while nothing has been recorded, so the count of 0 proves that it sent
    // nothing.
    for (const bool rename : {false, true}) {
        SCOPED_TRACE(rename);
        v->startRename(a.id);
        QDialog* dialog = v->renameDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Rename Scene"));
        auto* field = dialog->findChild<QLineEdit*>();
        EXPECT_EQ(field->text(), QStringLiteral("Old"));
        field->clear();
        for (auto* button : dialog->findChildren<QPushButton*>())
            if (button->text() == (rename ? QStringLiteral("Rename") : QStringLiteral("Cancel")))
                button->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(r_.renames.size(), rename ? 1u : 0u);
    }
    // The emptied field arrives as an empty name: the dialog does not replace or refuse it, so
    // that decision is left to the owner of the callback.
    EXPECT_EQ(r_.renames.front(), (std::pair<Uuid, std::string>{a.id, ""}));
}

TEST_F(LayoutsGridViewTest, withoutAThumbnailACellIsBlackInItsShape) {
    MixerScene portraitScene = layout("P", 0);
    // An empty but present design is enough for the portrait shape, as long as the scene has no
    // layers of its own.
    portraitScene.verticalLayers = std::vector<LayerState>{};
    const MixerScene& portrait = portraitScene;
    const MixerScene wide = layout("W");
    auto v = view(r_.config({wide, portrait}));
    for (const auto& [scene, ratio] :
         {std::pair{&wide, 9.0 / 16}, std::pair{&portrait, 16.0 / 9}}) {
        LayoutThumbnail* thumbnail = v->cell(scene->id)->thumbnail();
        EXPECT_EQ(thumbnail->buffer(), nullptr);
        // Height over width is 9/16 = 0.5625 for the wide cell and 16/9, about 1.78, for the
        // portrait one. The tolerance covers sizes rounded to whole pixels.
        EXPECT_NEAR(double(thumbnail->height()) / thumbnail->width(), ratio, 0.05);
        const QImage shown = thumbnail->grab().toImage();
        EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::black));
    }
}

TEST_F(LayoutsGridViewTest, dragTextNamesTheLayoutInUpperCase) {
    const Uuid id = *Uuid::parse("0f8e5a3c-1b2d-4c6e-9a7b-5d4c3b2a1f00");
    EXPECT_EQ(layoutDragText(id), QStringLiteral("scene:0F8E5A3C-1B2D-4C6E-9A7B-5D4C3B2A1F00"));
}

TEST_F(LayoutsGridViewTest, listMovesSendOffsetsAndDestinationBeforeRemoval) {
    std::vector<MixerScene> layouts = {layout("A"), layout("B"), layout("C"), layout("D")};
    SceneListConfig config = r_.config(layouts);
    config.mode = LayoutsViewMode::list;
    auto v = view(config);
    // Selecting a row loads it, so the recorded load is dropped before the moves, which must not
    // cause any.
    v->list()->setCurrentRow(0);
    r_.loads.clear();
    struct Case {
        const char* name;
        int from, to;
    };
    // The destination is the row before which the item lands, counted while it is still in its old
    // place. Moving row 0 to 3 puts A between C and D, and 4, the number of rows, means the end.
    for (const Case c : {Case{"up", 2, 0}, Case{"down", 0, 3}, Case{"to the end", 1, 4}}) {
        SCOPED_TRACE(c.name);
        r_.moves.clear();
        v->list()->model()->moveRow(QModelIndex(), c.from, QModelIndex(), c.to);
        ASSERT_EQ(r_.moves.size(), 1u);
        EXPECT_EQ(r_.moves[0].first, std::vector<int>{c.from});
        EXPECT_EQ(r_.moves[0].second, c.to);
        // The rows are put back while events are processed, so the order can be checked only after
        // this.
        QCoreApplication::processEvents();
        // Without the owner publishing a new order the rows go back.
        EXPECT_EQ(v->list()->item(0)->data(Qt::UserRole).toString().toStdString(),
                  layouts[0].id.toString());
    }
    EXPECT_TRUE(r_.loads.empty());
    // The selection must survive both the moves and the restored order, and still be on A.
    ASSERT_EQ(v->list()->selectedItems().size(), 1);
    EXPECT_EQ(v->list()->selectedItems().front()->data(Qt::UserRole).toString().toStdString(),
              layouts[0].id.toString());
}

TEST_F(LayoutsGridViewTest, aNewConfigKeepsCellsScrollSelectionAndTheRenameDialog) {
    std::vector<MixerScene> layouts;
    // Thirty cells do not fit into the height of 400, so the grid can scroll.
    for (int i = 0; i < 30; ++i) layouts.push_back(layout("L" + std::to_string(i)));
    SceneListConfig config = r_.config(layouts);
    config.loadedID = layouts[3].id;
    auto v = view(config);
    LayoutCell* other = v->cell(layouts[10].id);
    QCoreApplication::processEvents();
    v->gridScroll()->verticalScrollBar()->setValue(120);
    // A scroll bar with a shorter range would clamp the value, and the later comparison would then
    // prove nothing.
    ASSERT_EQ(v->gridScroll()->verticalScrollBar()->value(), 120);
    v->startRename(layouts[5].id);
    ASSERT_NE(v->renameDialog(), nullptr);

    config.layouts[3].layers.emplace_back("screen");  // the loaded layout's autosave
    v->setConfig(config);
    QCoreApplication::processEvents();
    // The same pointer means the cell was kept and not rebuilt. The changed layout is updated in
    // place too, as its layer count shows below.
    EXPECT_EQ(v->cell(layouts[10].id), other);
    EXPECT_EQ(v->gridScroll()->verticalScrollBar()->value(), 120);
    EXPECT_NE(v->renameDialog(), nullptr);
    EXPECT_EQ(v->cell(layouts[3].id)->layout().layers.size(), 2u);

    config.mode = LayoutsViewMode::list;
    v->setConfig(config);
    v->list()->setCurrentRow(7);
    QListWidgetItem* selected = v->list()->item(7);
    config.layouts[3].layers.emplace_back("cam");
    v->setConfig(config);
    // Items are kept across a new config in list mode as well; a replaced item would lose its
    // selection or trigger another load.
    EXPECT_EQ(v->list()->item(7), selected);
    EXPECT_TRUE(selected->isSelected());
}

// A frame of one colour, as the compositor's thumbnail of a layout would be.
PixelBufferRef solid(int width, int height, QRgb colour) {
    auto buffer = PixelBuffer::create(width, height);
    for (int y = 0; y < height; ++y) {
        // Goes through row(y) for each line instead of assuming that the lines follow each other
        // without padding.
        auto* row = reinterpret_cast<QRgb*>(buffer->row(y));
        std::fill(row, row + width, colour);
    }
    return buffer;
}

TEST_F(LayoutsGridViewTest, gridAndListGolden) {
    MixerScene loaded = layout("Loaded");
    MixerScene transition = layout("With transition");
    // A transition with default values is enough for the badge, since what counts is that one is
    // present.
    transition.transition = SceneTransition{};
    MixerScene both = layout("Layers and 9:16");
    both.verticalLayers = std::vector<LayerState>{LayerState("cam")};
    MixerScene designOnly = layout("9:16 only", 0);
    designOnly.verticalLayers = std::vector<LayerState>{LayerState("cam")};
    // Fixed ids keep the order of anything sorted by id out of the picture.
    SceneListConfig config = r_.config({loaded, transition, both, designOnly});
    config.loadedID = loaded.id;
    // Opaque and clearly different colours, so a thumbnail shown in the wrong cell changes the
    // image.
    const QRgb colours[] = {0xff3060c0, 0xff20a040, 0xffc04020, 0xff8040c0};
    for (const auto mode : {LayoutsViewMode::grid, LayoutsViewMode::list}) {
        config.mode = mode;
        auto v = view(config);
        v->resize(260, 360);
        for (std::size_t i = 0; i < config.layouts.size(); ++i) {
            // The fourth layout has only a vertical design, so its picture is 27 by 48 where the
            // others are 48 by 27.
            const bool portrait = i == 3;
            v->cell(config.layouts[i].id)
                ->thumbnail()
                ->setBuffer(solid(portrait ? 27 : 48, portrait ? 48 : 27, colours[i]));
        }
        // Lets the new size and the buffers take effect before the view is grabbed for the
        // comparison.
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::matchesGolden(
            v->grab().toImage(), mode == LayoutsViewMode::grid ? "layouts-grid" : "layouts-list"));
    }
}

// A picture the GPU has drawn but whose pixels reach its memory only once asked for, as the
// compositor's thumbnails are.
class DrawnOnTheGpu final : public PixelBuffer {
  public:
    DrawnOnTheGpu() : PixelBuffer(48, 27, 48 * 4) { fill(0, 0, 0, 0); }
    bool isReady() const override { return readBack_; }
    // The interface declares this const, so the picture changes through a const_cast and a mutable
    // flag. That is defined behaviour only because the object itself is not created const.
    void readBackLater() const override {
        // The bytes are in the order blue, green, red, alpha, so this is opaque red.
        const_cast<DrawnOnTheGpu*>(this)->fill(0, 0, 255, 255);
        readBack_ = true;
    }

  private:
    mutable bool readBack_ = false;
};

TEST_F(LayoutsGridViewTest, aThumbnailDrawnOnTheGpuShowsOnceItsPixelsAreReadBack) {
    LayoutThumbnail thumbnail;
    thumbnail.resize(160, 90);
    const auto drawn = std::make_shared<DrawnOnTheGpu>();
    thumbnail.setBuffer(drawn);
    // The buffer becomes ready only through readBackLater, so this shows that setBuffer asked for
    // the pixels.
    EXPECT_TRUE(drawn->isReady()) << "the read-back was never asked for";
    // Still black, although this buffer finishes its read-back at once: the picture was not ready
    // when it was handed over.
    EXPECT_EQ(QColor(thumbnail.grab().toImage().pixel(80, 45)), QColor(Qt::black));
    // The pointer is the same as before, so setBuffer must not skip a buffer it already holds, or
    // the picture would never appear.
    thumbnail.setBuffer(drawn);  // the next tick
    EXPECT_EQ(QColor(thumbnail.grab().toImage().pixel(80, 45)), QColor(Qt::red));
}

// The compositor draws the thumbnails at the size the cells show them, in the grid and the list.
TEST_F(LayoutsGridViewTest, theCompositorDrawsThumbnailsAtTheCellsSize) {
    auto frameClock = std::make_unique<ManualFrameClock>();
    // Taken before the move, since the pointer is empty afterwards. The engine owns the clock from
    // then on, so the reference may be used only while the engine lives.
    ManualFrameClock& ticks = *frameClock;
    CompositorEngine engine(GpuContext::shared(), clock_, std::move(frameClock));
    auto white = PixelBuffer::create(64, 36);
    white->fill(255, 255, 255, 255);
    engine.addSource(std::make_shared<StaticSource>("cam", "Camera", white));
    const MixerScene shown = layout("Wide");
    engine.setAuxScenes({{shown.id, shown}});
    engine.start();
    SceneListConfig config = r_.config({shown});
    // A plain pointer. The engine is declared before the view, so it is destroyed after it.
    config.engine = &engine;
    auto v = view(config);
    for (const auto mode : {LayoutsViewMode::grid, LayoutsViewMode::list}) {
        config.mode = mode;
        v->setConfig(config);
        QCoreApplication::processEvents();
        // Called after the new mode has been laid out, so the size asked of the engine is the size
        // the cell now has.
        v->refreshThumbnails();
        // Two full thumbnail periods leave room for a drawing that starts after the new size was
        // requested, wherever in the period the engine was.
        for (int i = 0; i < 2 * CompositorEngine::kThumbnailEvery; ++i) {
            // Time moves first, so the tick carries the new time and the frames are a sixtieth of
            // a second apart.
            clock_.advance(1.0 / 60);
            ticks.tick(clock_.now());
        }
        const LayoutThumbnail* thumbnail = v->cell(shown.id)->thumbnail();
        // Stops the test if nothing was drawn, because the next line dereferences the thumbnail.
        ASSERT_TRUE(engine.thumbnail(shown.id));
        EXPECT_EQ(engine.thumbnail(shown.id)->width(), thumbnail->width());
    }
}

}  // namespace
}  // namespace qm
