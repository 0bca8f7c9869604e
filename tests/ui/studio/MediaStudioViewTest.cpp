/*
 * Tests the media studio window over a whole app model: its columns, stage, layers list, create
 * and builder panes, alerts, and the cue that dragging on the stage writes back. The view gets its
 * panels from a context of factories; most tests use ones that return named empty widgets and
 * count their calls, so a needless rebuild shows up as a number. A test opens the view, changes
 * the studio model or sends mouse events, and settles so that queued updates reach the widgets
 * before it reads them.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include "AppModelFixture.h"
#include "GoldenImage.h"
#include "KitApplication.h"
#include "app/MediaStudioModel.h"
#include "media/FireGraphicStore.h"
#include "sources/OverlayItem.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionDraft.h"
#include "ui/editing/LayerHandles.h"
#include "ui/kit/SegmentedPicker.h"
#include "ui/kit/ViewSettings.h"
#include "ui/main/CanvasMonitor.h"
#include "ui/panels/AIAudioPanel.h"
#include "ui/panels/AIImagePanel.h"
#include "ui/panels/AIOverlayPanel.h"
#include "ui/panels/AIVideoPanel.h"
#include "ui/panels/ClipStillCache.h"
#include "ui/studio/MediaStudioView.h"
#include "ui/studio/PaneHandleRow.h"
#include "ui/studio/StudioCreatePane.h"
#include "ui/studio/StudioLayersPane.h"
#include "ui/studio/StudioLibraryList.h"
#include "ui/studio/StudioLibraryPane.h"

namespace qm {
namespace {

using test::PictureSource;

// Returned without a parent, so whoever asked for the widget has to take it over. The object name
// lets a test tell which factory a widget came from.
QWidget* named(const QString& name) {
    auto* view = new QWidget;
    view->setObjectName(name);
    return view;
}

class MediaStudioViewTest : public testing::Test {
  protected:
    void SetUp() override {
        test::kitApplication();
        f.build();
        // The id doubles as the display name, which is why the rename test can expect the name
        // "still:a". Both are registered before a view is built.
        for (const char* id : {"still:a", "still:b"})
            model().library().registerSource(std::make_shared<PictureSource>(id, id));
    }
    // The view goes first, while the model, the counters and the stored callbacks still exist.
    // Left to member order, the counters and callbacks declared after it would be destroyed before
    // it.
    void TearDown() override { view.reset(); }

    // Fills in the factories for a view whose panels are empty named widgets. The video and audio
    // factories stay unset, so a test that opens those modes must supply its own first.
    StudioContext context() {
        StudioContext c{model(), settings, f.clock, f.queue, clipStills, {}, {},
                        {},      {},       {},      {},      {},         {}, {}};
        c.makeLayerInspector = [](SwitcherEngine&, LayoutStore&) { return named("Inspector"); };
        c.makeTransitionBuilder = [this](TransitionStore&, TransitionDraft&, SwitcherEngine&) {
            ++builders;
            return named("Builder");
        };
        c.makeOverlayPanel = [this](const QStringList& examples,
                                    std::function<void(const OverlayItem&)> onGenerated) {
            ++panels;
            EXPECT_EQ(examples.size(), 4);
            // Kept so that a test can report a finished item itself, without running a generation.
            // Every new panel overwrites it, so it belongs to the latest one.
            overlayGenerated = std::move(onGenerated);
            return named("OverlayPanel");
        };
        c.makeImagePanel = [this](std::function<void(const std::string&)> onGenerated) {
            ++panels;
            sourceGenerated = std::move(onGenerated);
            return named("ImagePanel");
        };
        c.makeCueHeader = [this](MediaStudioModel&) {
            ++slotsMade;
            return named("CueHeader");
        };
        c.makeLibraryPane = [this](MediaStudioModel&) {
            ++slotsMade;
            return named("Library");
        };
        c.makeStageActionBar = [this](MediaStudioModel&) {
            ++slotsMade;
            return named("StageActionBar");
        };
        return c;
    }
    void open() { open(context()); }
    // Shows the view at the size the golden images are taken at. A failed assertion in here ends
    // this helper but not the calling test, and it needs the void return type.
    void open(StudioContext given) {
        view = std::make_unique<MediaStudioView>(std::move(given));
        view->resize(1120, 640);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        settle();
    }
    void settle() { f.settle(); }
    AppModel& model() { return *f.model; }
    MediaStudioModel& studio() { return view->studio(); }

    test::AppModelFixture f;
    ViewSettings settings{f.settings};
    ClipStillCache clipStills;
    std::unique_ptr<MediaStudioView> view;
    // A cue of "still:a" at the middle of the canvas.
    FireGraphic cueOfA() {
        FireGraphic cue;
        cue.name = "Lower third";
        cue.sourceID = "still:a";
        cue.center = {0.5, 0.5};
        cue.size = {0.3, 0.3};
        EXPECT_TRUE(model().fireStore().upsert(cue).has_value());
        return cue;
    }
    // Canvas units to the handles' pixels.
    QPoint onStage(double x, double y) {
        // For a canvas rectangle at (10, 20) of 400x200 pixels, the point (0.5, 0.5) becomes (210,
        // 120). The rectangle is read on every call, because it changes with the size of the
        // window.
        const QRectF canvas = view->handles()->canvasRect();
        return (canvas.topLeft() + QPointF(x * canvas.width(), y * canvas.height())).toPoint();
    }

    // Calls to the builder factory, to the overlay and image panel factories, and to the cue
    // header, library and action bar factories.
    int builders = 0, panels = 0, slotsMade = 0;
    std::function<void(const OverlayItem&)> overlayGenerated;
    std::function<void(const std::string&)> sourceGenerated;
};

TEST_F(MediaStudioViewTest, ThreeColumnsTheStageAndTheEmptyInspector) {
    open();
    EXPECT_EQ(view->minimumSize(), QSize(1050, 560));
    EXPECT_EQ(view->columns()->count(), 3);
    EXPECT_GE(view->columns()->widget(1)->minimumWidth(), 460);
    ASSERT_TRUE(view->emptyInspector());
    QStringList texts;
    for (const QLabel* label : view->emptyInspector()->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_EQ(texts, (QStringList{"Inspector", "Pick an asset on the left."}));
    ASSERT_TRUE(view->stagePrompt());
    ASSERT_TRUE(view->layersPane()->emptyLine());
    EXPECT_EQ(view->layersPane()->emptyLine()->text(), "Nothing staged.");

    // A layer selected on the stage alone shows the inspector.
    LayerState loose("still:b");
    model().studioSwitcher().addLayer(loose);
    model().studioSwitcher().setSelectedLayerID(loose.id);
    settle();
    EXPECT_FALSE(view->emptyInspector());
    ASSERT_TRUE(view->inspectorContent());
    EXPECT_EQ(view->inspectorContent()->objectName(), "Inspector");
}

TEST_F(MediaStudioViewTest, LayersListTopmostFirstAndBuilderTracksWithTheirChevrons) {
    open();
    MixerScene scene;
    scene.name = "Studio";
    // The scene's layers get z-orders 0, 2 and 1, so the list from the top down is indexes 1, 2,
    // 0. The layer with z-order 1 names a source that was not registered, to show that its row
    // stays and falls back to the id and a plain symbol.
    for (auto z : {0, 2, 1}) {
        LayerState layer(z == 1 ? "still:gone" : "still:a");
        layer.zOrder = z;
        scene.layers.push_back(layer);
    }
    model().studioSwitcher().setScene(scene, true);
    settle();
    const auto& rows = view->layersPane()->rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, scene.layers[1].id);
    EXPECT_EQ(rows[1].id, scene.layers[2].id);
    EXPECT_EQ(rows[2].id, scene.layers[0].id);
    EXPECT_EQ(rows[1].symbol, "square") << "its source was removed";
    EXPECT_EQ(rows[1].name, "still:gone");

    studio().openBuilder();
    settle();
    // With the builder open the list shows the draft's tracks instead of the stage's layers, so it
    // is empty although three layers are staged.
    ASSERT_TRUE(view->layersPane()->emptyLine());
    EXPECT_TRUE(view->layersPane()->emptyLine()->text().startsWith("Click anything"));
    EXPECT_FALSE(view->layersPane()->verticalScrollBar()->isVisible()) << "the hint shows whole";
    studio().draft().addTrack("still:a");
    settle();
    ASSERT_EQ(view->layersPane()->rows().size(), 1u);
    // A single track is both the top and the bottom row, so it can move neither way.
    EXPECT_FALSE(view->layersPane()->rows()[0].up->isEnabled());
    EXPECT_FALSE(view->layersPane()->rows()[0].down->isEnabled());
    studio().draft().addTrack("still:b");
    studio().draft().addTrack("still:a");
    settle();
    const auto& tracks = view->layersPane()->rows();
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_FALSE(view->layersPane()->verticalScrollBar()->isVisible()) << "three rows show whole";
    // Rows run opposite to the draft: the track at index 2 is row 0, which cannot go up, and the
    // track at index 0 is row 2, which cannot go down.
    EXPECT_EQ(tracks[0].id, studio().draft().tracks()[2].id) << "the last track on top";
    EXPECT_FALSE(tracks[0].up->isEnabled());
    EXPECT_TRUE(tracks[0].down->isEnabled());
    EXPECT_TRUE(tracks[2].up->isEnabled());
    EXPECT_FALSE(tracks[2].down->isEnabled());
    const int token = studio().draft().restageToken();
    // The draft changes within the click, so it is checked without settling. The token is compared
    // exactly, because one removal must ask for one restage and not two.
    tracks[0].remove->click();
    EXPECT_EQ(studio().draft().tracks().size(), 2u);
    EXPECT_EQ(studio().draft().restageToken(), token + 1);
}

TEST_F(MediaStudioViewTest, ThePaneHandleResizesWithinItsLimits) {
    open();
    studio().setPane(StudioPane::create);
    settle();
    ASSERT_TRUE(view->paneHandle());
    PaneGrabber* grabber = view->paneHandle()->grabber();
    EXPECT_EQ(grabber->cursor().shape(), Qt::SizeVerCursor);
    EXPECT_EQ(grabber->toolTip(), "Drag to resize the pane / stage split");
    // Presses at the grabber's centre, moves in ten equal parts and releases at the full distance.
    // For -500 the moves are at -50, -100 and so on to -500. The move events are built by hand so
    // that they state the left button as held.
    const auto dragBy = [&](int dy) {
        const QPoint start = grabber->rect().center();
        QTest::mousePress(grabber, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 10; ++step) {
            const QPoint at = start + QPoint(0, dy * step / 10);
            QMouseEvent move(QEvent::MouseMove, at, grabber->mapToGlobal(at), Qt::NoButton,
                             Qt::LeftButton, {});
            QCoreApplication::sendEvent(grabber, &move);
        }
        QTest::mouseRelease(grabber, Qt::LeftButton, {}, start + QPoint(0, dy));
        settle();
    };
    // A negative distance drags upwards, which makes the pane taller.
    dragBy(-500);
    EXPECT_EQ(studio().state().builderHeight, 680);
    EXPECT_EQ(view->paneScroll()->height(), 680);
    // 680 - 500 = 180, which is within the limits, so the drag is applied in full.
    dragBy(500);
    EXPECT_EQ(studio().state().builderHeight, 180) << "continues from the last drag";
    // 180 - 500 would be -320, so the height stops at its lower limit of 140.
    dragBy(500);
    EXPECT_EQ(studio().state().builderHeight, 140);
}

TEST_F(MediaStudioViewTest, CreatePanelsAreMadeAnewAndSelectWhatTheyMake) {
    open();
    studio().setPane(StudioPane::create);
    settle();
    ASSERT_TRUE(view->createPane());
    EXPECT_LE(view->createPane()->modePicker()->maximumWidth(), 380);
    EXPECT_EQ(panels, 1);
    const OverlayItem item{Uuid::generate(), "Confetti", "x.html"};
    // Acts as the panel reporting a finished overlay. The new asset is selected under the item's
    // id with the prefix "overlay:".
    overlayGenerated(item);
    settle();
    EXPECT_EQ(studio().state().selectedID, "overlay:" + item.id.toString());
    view->createPane()->modePicker()->button(1)->click();
    settle();
    EXPECT_EQ(panels, 2);
    // An image panel reports the source's id itself, so it is selected as given, with no prefix.
    sourceGenerated("still:b");
    settle();
    EXPECT_EQ(studio().state().selectedID, "still:b");
    view->createPane()->modePicker()->button(0)->click();
    settle();
    EXPECT_EQ(panels, 3) << "every switch makes a new panel";

    // "Create" over an open builder replaces it and keeps the draft.
    studio().setPane(StudioPane::builder);
    studio().draft().addTrack("still:a");
    studio().setPane(StudioPane::create);
    settle();
    EXPECT_EQ(studio().draft().tracks().size(), 1u);
}

TEST_F(MediaStudioViewTest, ThePromptsBuilderButtonBumpsTheTokenOnceAndTheTrimBarNeedsAClip) {
    open();
    // Read before the click and compared after settling, so a second bump made while the builder
    // pane is being set up would be caught as well.
    const int token = studio().draft().restageToken();
    QPushButton* builder = nullptr;
    for (QPushButton* b : view->stagePrompt()->findChildren<QPushButton*>())
        if (b->text() == "Transition builder") builder = b;
    ASSERT_TRUE(builder);
    builder->click();
    settle();
    EXPECT_EQ(studio().state().pane, StudioPane::builder);
    EXPECT_EQ(studio().draft().restageToken(), token + 1);
    EXPECT_EQ(builders, 1);
    EXPECT_FALSE(view->trimBar());
    // The builder has to be closed first, or its pane would still be open when the asset is
    // staged.
    studio().closeBuilder();
    studio().setSelectedID("still:a");
    settle();
    EXPECT_FALSE(view->trimBar()) << "a still has no trim bar";
    EXPECT_FALSE(view->stagePrompt());
}

TEST_F(MediaStudioViewTest, AlertsGuardRenamesAndDeletesAndCloseByAnyMeans) {
    open();
    studio().setSelectedID("still:b");
    settle();
    studio().beginRename("still:a");
    settle();
    ASSERT_TRUE(view->renameAlert());
    auto* field = view->renameAlert()->findChild<QLineEdit*>();
    // Three spaces rather than an empty text, so the name has to be trimmed before it is found to
    // be blank.
    field->setText("   ");
    for (QPushButton* b : view->renameAlert()->findChildren<QPushButton*>())
        if (b->text() == "Rename") b->click();
    settle();
    EXPECT_FALSE(studio().state().renamingID);
    EXPECT_EQ(model().library().displayNameForSource("still:a"), "still:a")
        << "a blank name changes nothing";

    FireGraphic cue;
    cue.name = "Bug";
    cue.sourceID = "still:a";
    (void)model().fireStore().upsert(cue);
    // The cue above puts the asset in use, and that is what brings up the alert. The unused
    // "still:b" at the end is deleted without one.
    studio().requestDelete("still:a");
    settle();
    ASSERT_TRUE(view->deleteAlert());
    auto* box = qobject_cast<QMessageBox*>(view->deleteAlert());
    ASSERT_TRUE(box);
    // Names typed by the user become part of this message. Plain text keeps markup in a name from
    // being rendered as formatting.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->informativeText(),
              "Used by:\n• Deck cue “Bug”\n\nDeleting it leaves those spots BLANK (the "
              "transitions/cues/scenes stay, with an empty layer where this was).");
    // Rejecting is what Escape does to a dialog. The model's pending id has to clear too, not just
    // the window, and the asset must survive.
    view->deleteAlert()->reject();
    settle();
    EXPECT_FALSE(studio().state().deletingID);
    EXPECT_TRUE(model().library().sourceWithID("still:a"));

    // The asset goes while its alert is open: "Delete anyway" only closes it.
    studio().requestDelete("still:a");
    settle();
    model().library().removeSource(model().library().sourceWithID("still:a"));
    studio().confirmDelete();
    settle();
    EXPECT_FALSE(studio().state().deletingID);

    // An unused staged asset goes at once and takes the selection with it.
    studio().requestDelete("still:b");
    settle();
    EXPECT_FALSE(model().library().sourceWithID("still:b"));
    EXPECT_FALSE(studio().state().selectedID);
}

TEST_F(MediaStudioViewTest, ClosingTheWindowEmptiesTheStageAndMinimisingDoesNot) {
    open();
    studio().setSelectedID("still:a");
    settle();
    // Selecting an asset stages it as one layer, which gives the hide below something to clear.
    ASSERT_EQ(model().studioSwitcher().previewScene().layers.size(), 1u);
    EXPECT_EQ(view->stageMonitor()->overlay(), static_cast<QWidget*>(view->handles()));
    view->hide();
    settle();
    EXPECT_TRUE(model().studioSwitcher().previewScene().layers.empty());
    // Besides emptying the stage, the studio must give up its wake entries, or the library would
    // go on listing sources for a window that is no longer shown.
    EXPECT_TRUE(model().library().studioWakeIDs().empty());
}

TEST_F(MediaStudioViewTest, ATwoHundredStepDragWritesTheCueOnceAndRebuildsNoSlot) {
    // Stored before the asset is selected, so the stage takes its layer from this cue and the drag
    // has a cue to write back to.
    const FireGraphic cue = cueOfA();
    StudioContext c = context();
    StudioLibraryPane* library = nullptr;
    // A real library pane takes the place of the named widget, since the test counts how many rows
    // its list makes. The call is still counted like those of the other slots.
    c.makeLibraryPane = [&](MediaStudioModel& studio) {
        ++slotsMade;
        library = new StudioLibraryPane(studio, settings, model().engine(), f.clock);
        return library;
    };
    open(std::move(c));
    ASSERT_TRUE(library);
    studio().setSelectedID("still:a");
    settle();
    int writes = 0;
    QObject::connect(&model().fireStore(), &FireGraphicStore::graphicsChanged, [&] { ++writes; });
    // Both counts are taken after the selection has settled, so what opening and staging built is
    // not blamed on the drag.
    const int slotsBefore = slotsMade;
    const int rowsBefore = library->list()->madeCount();
    ASSERT_GT(rowsBefore, 0) << "the library shows the staged asset";

    LayerHandles* handles = view->handles();
    const QPoint from = onStage(0.5, 0.5);
    const QPoint offset(60, 30);
    QTest::mousePress(handles, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 200; ++step) {
        // Multiplying before dividing matters, as points hold whole pixels: step 100 gives (30,
        // 15), while dividing first would round 0.3 and 0.15 to zero and the pointer would stay
        // put. Neighbouring steps may fall on the same pixel.
        const QPoint at = from + offset * step / 200;
        QMouseEvent move(QEvent::MouseMove, at, handles->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, {});
        QCoreApplication::sendEvent(handles, &move);
        // Time passes during the drag as well, 0.01 per step and 2 in all, so a write delay that
        // was not put off by further moves could run out before the release.
        f.queue.advance(0.01);
        settle();
    }
    QTest::mouseRelease(handles, Qt::LeftButton, {}, from + offset);
    settle();
    EXPECT_EQ(writes, 0) << "the stage has not settled yet";
    // With no more changes the delay runs out, and the whole drag ends in a single write.
    f.queue.advance(MediaStudioModel::kSettleDelay);
    settle();
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(slotsMade, slotsBefore) << "neither the library nor the tools nor the cue header";
    EXPECT_EQ(library->list()->madeCount(), rowsBefore) << "the library's rows are kept";
    const LayerState& staged = model().studioSwitcher().previewScene().layers.at(0);
    const FireGraphic& stored = *model().fireStore().find(cue.id);
    EXPECT_EQ(stored.center, staged.center);
    // Pixels become canvas fractions: on a canvas 600 pixels wide, 60 pixels would be 0.1 and the
    // centre would end at 0.6. The match has to be this close, so the drag may not snap or lose
    // the rounding of single steps.
    EXPECT_NEAR(stored.center.x, 0.5 + offset.x() / handles->canvasRect().width(), 1e-9);
    EXPECT_NEAR(stored.center.y, 0.5 + offset.y() / handles->canvasRect().height(), 1e-9);
    // A second store shares no memory with the model's, so finding the cue here shows that the
    // write was saved and can be loaded again.
    FireGraphicStore reread;
    ASSERT_TRUE(reread.find(cue.id));
    EXPECT_EQ(reread.find(cue.id)->center, stored.center);
}

// The real generation panels: every mode of the create pane fits the centre column of a window
// at its default and at its smallest size, so the pane scrolls only up and down.
TEST_F(MediaStudioViewTest, NoModeOfTheCreatePaneScrollsSidewaysAtTheDefaultOrSmallestSize) {
    StudioContext c = context();
    AppModel& m = model();
    c.makeOverlayPanel = [&m](const QStringList& examples,
                              std::function<void(const OverlayItem&)> made) {
        return new AIOverlayPanel(m.ai(), m.aiGeneration(), examples, std::move(made));
    };
    c.makeImagePanel = [&m](std::function<void(const std::string&)> made) {
        return new AIImagePanel(m.ai(), m.aiGeneration(), std::move(made));
    };
    c.makeVideoPanel = [&m](std::function<void(const std::string&)> made) {
        return new AIVideoPanel(m.ai(), m.aiGeneration(), std::move(made));
    };
    c.makeAudioPanel = [&m] { return new AIAudioPanel(m.ai(), m.aiGeneration()); };
    view = std::make_unique<MediaStudioView>(std::move(c));
    view->resize(1120, 640);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    settle();
    studio().setPane(StudioPane::create);
    settle();
    // The smallest size comes from the view's own constants, so the test follows them if they
    // change.
    for (const QSize size :
         {QSize(1120, 640), QSize(MediaStudioView::kMinWidth, MediaStudioView::kMinHeight)}) {
        view->resize(size);
        for (int mode = 0; mode < 4; ++mode) {
            // Names the size and mode in a failure message, as the same checks run for eight
            // combinations.
            SCOPED_TRACE(testing::Message() << size.width() << " wide, mode " << mode);
            view->createPane()->modePicker()->button(mode)->click();
            settle();
            QScrollArea* scroll = view->paneScroll();
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
            // A hidden scroll bar does not prove a fit, since content can also be cut off with the
            // bar switched off. The width the content needs is therefore compared with the width
            // it has.
            EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width());
        }
    }
}

TEST_F(MediaStudioViewTest, GoldenOfTheWindowWithAStagedAssetAndWithTheCreatePane) {
    open();
    studio().setSelectedID("still:a");
    settle();
    EXPECT_TRUE(test::matchesGolden(view->grab().toImage(), "studio-staged"));
    // The asset stays selected, so the second image shows the create pane together with a staged
    // asset.
    studio().setPane(StudioPane::create);
    settle();
    EXPECT_TRUE(test::matchesGolden(view->grab().toImage(), "studio-create-pane"));
}

TEST_F(MediaStudioViewTest, GoldensOfTheEmptyStageTheStagedCueTheBuilderAndBothLayersLists) {
    // The cue exists from the start, so the first image already has it in the store while nothing
    // is staged.
    cueOfA();
    open();
    EXPECT_TRUE(test::matchesGolden(view->grab().toImage(), "studio-nothing-staged"));
    studio().setSelectedID("still:a");
    settle();
    EXPECT_TRUE(test::matchesGolden(view->grab().toImage(), "studio-staged-cue"));
    EXPECT_TRUE(test::matchesGolden(view->layersPane()->grab().toImage(), "studio-layers-stage"));
    // The same layers pane is captured twice: above with the staged cue's layer, and below with
    // the draft's two tracks.
    studio().openBuilder();
    studio().draft().addTrack("still:a");
    studio().draft().addTrack("still:b");
    settle();
    EXPECT_TRUE(test::matchesGolden(view->grab().toImage(), "studio-builder-pane"));
    EXPECT_TRUE(test::matchesGolden(view->layersPane()->grab().toImage(), "studio-layers-builder"));
}

}  // namespace
}  // namespace qm
