/*
 * Drops text and other mime data on the monitors and checks what happens to preview, program and
 * the loaded layout. A drop goes from a helper that builds the mime data, through the monitor
 * found for a drop target, to synthetic drag-enter and drop events. Text starting with "scene:"
 * names a saved layout, other text a source id. What follows depends on studio mode, the target
 * and the kind of source, so the tests snapshot the switcher before a drop and compare afterwards.
 */
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "MainWindowFixture.h"
#include "app/LayoutStore.h"
#include "scene/BaseSource.h"
#include "switcher/SwitcherEngine.h"
#include "ui/main/CanvasMonitor.h"
#include "ui/main/MainView.h"
#include "ui/main/MixerArea.h"
#include "ui/main/MonitorsRow.h"

namespace qm {
namespace {

// A source that starts at once and needs no device; it gives the library an id, a name and a kind
// to look up.
class StandInSource final : public BaseSource {
  public:
    using BaseSource::BaseSource;
    tl::expected<void, SourceError> start() override { return {}; }
    void stop() override {}
};

// Delivers a drag and its drop as the window system would; true when the monitor took it.
bool deliverDrop(QWidget& target, QMimeData& mime) {
    const QPointF at(10, 40);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
    // Cleared before sending, so an accepted flag afterwards can only come from the widget's own
    // handler.
    enter.ignore();
    QCoreApplication::sendEvent(&target, &enter);
    // Sent even when the drag was refused, which a window system would not do; this way the drop
    // handler's own refusal is exercised as well.
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    drop.ignore();
    QCoreApplication::sendEvent(&target, &drop);
    return enter.isAccepted() && drop.isAccepted();
}

// The parts of a switcher that a drop may change. The defaulted comparison covers each member, so
// one EXPECT_EQ shows that a whole canvas was left alone.
struct Canvas {
    MixerScene preview;
    MixerScene program;
    std::optional<Uuid> loaded;
    bool operator==(const Canvas&) const = default;
};

Canvas canvasOf(const SwitcherEngine& switcher) {
    return {switcher.previewScene(), switcher.programScene(), switcher.loadedLayoutID()};
}

class MonitorDrops : public testing::Test {
  protected:
    void SetUp() override {
        model = &fixture.f.build();
        // Both switchers start in studio mode with a cut, so a take is finished by the time the
        // drop returns and the program scene can be checked right away.
        for (SwitcherEngine* switcher : {&model->switcher(), &model->verticalSwitcher()}) {
            switcher->setSelectedTransition(TransitionKind::cut);
            switcher->setStudioMode(true);
        }
        MixerScene layout;
        layout.name = "Interview";
        layout.layers.push_back(LayerState("camera:desk"));
        // The layout brings its own transition, so this one is an instant cut too.
        layout.transition = SceneTransition{"cut", std::nullopt, 0};
        model->layoutStore().add(layout, "Interview");
        // The id is taken from the last entry, which relies on add() appending to the list.
        layoutID = model->layoutStore().layouts().back().id;
        MixerScene other;
        other.layers.push_back(LayerState("camera:desk"));
        model->layoutStore().add(other, "Wide");
        otherID = model->layoutStore().layouts().back().id;
        addSource("camera:desk", "Desk Cam", SourceKind::camera);
        addSource("overlay:ticker", "Ticker", SourceKind::overlay);
    }

    void addSource(const std::string& id, const std::string& name, SourceKind kind) {
        model->library().registerSource(std::make_shared<StandInSource>(id, name, kind));
    }

    // May be called several times in one test: the assignment replaces the previous view, so each
    // case drops on new monitors.
    void showView() {
        view = std::make_unique<MainView>(fixture.context());
        view->resize(1280, 800);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // The monitor of the row whose drops go to `target`, or the first without a target.
    CanvasMonitor& monitor(DropTarget target) const {
        const MonitorsRow& row = view->mixerArea().monitors();
        // lineup() and monitors() run in parallel: slot i describes monitor i.
        for (std::size_t i = 0; i < row.lineup().size(); ++i) {
            if (row.lineup()[i].drop == target) return *row.monitors()[i];
        }
        // Records the failure and carries on, because a function that returns a reference cannot
        // use ASSERT. The first monitor is returned just to have something valid.
        ADD_FAILURE() << "no such monitor";
        return *row.monitors().front();
    }

    bool dropText(DropTarget target, const QString& text) {
        QMimeData mime;
        mime.setText(text);
        return deliverDrop(monitor(target), mime);
    }

    QString sceneDrop(const Uuid& id) const {
        return "scene:" + QString::fromStdString(id.toString());
    }

    test::MainWindowFixture fixture;
    AppModel* model = nullptr;
    std::unique_ptr<MainView> view;
    Uuid layoutID;
    Uuid otherID;
};

// A layout dropped on program in studio mode lands in both scenes and leaves no layout loaded. On
// preview it leaves program alone and becomes the loaded one. With studio mode off, the preview
// target changes both scenes and the layout counts as loaded.
TEST_F(MonitorDrops, SavedLayoutsGoOnAirOrOnPreviewByStudioModeAndTarget) {
    struct Case {
        const char* name;
        bool studioMode;
        DropTarget target;
        bool onProgram;
        bool onPreview;
        bool loadedAfter;
    };
    const Case cases[] = {
        {"studio mode, program monitor", true, DropTarget::program, true, true, false},
        {"studio mode, preview monitor", true, DropTarget::preview, false, true, true},
        {"live preview only", false, DropTarget::preview, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitcherEngine& main = model->switcher();
        main.setStudioMode(c.studioMode);
        // Both scenes are emptied and another layout is marked as loaded, so what the previous
        // case left behind cannot satisfy the checks of this one.
        main.setScene(MixerScene{}, true);
        main.setScene(MixerScene{}, false);
        main.setLoadedLayoutID(otherID);
        showView();
        const MixerScene programBefore = main.programScene();
        EXPECT_TRUE(dropText(c.target, sceneDrop(layoutID)));
        // A scene made from a layout carries the layout's id, which is how its arrival is
        // recognised.
        EXPECT_EQ(main.programScene().id == layoutID, c.onProgram);
        if (!c.onProgram) {
            EXPECT_EQ(main.programScene(), programBefore);
        }
        EXPECT_EQ(main.previewScene().id == layoutID, c.onPreview);
        // Where loadedAfter is false the value must be empty, so still holding otherID fails as
        // well.
        EXPECT_EQ(main.loadedLayoutID(), c.loadedAfter ? std::optional(layoutID) : std::nullopt);
    }
}

TEST_F(MonitorDrops, ACameraOnProgramIsTakenAsAOneLayerSceneAndTheLoadedLayoutIsLeft) {
    SwitcherEngine& main = model->switcher();
    main.loadSceneToPreview(*model->layoutStore().layout(otherID));
    // An unsaved edit on preview, there to show that leaving the layout does not lose it.
    main.addSourceLayer("overlay:ticker", true);
    showView();
    EXPECT_TRUE(dropText(DropTarget::program, "camera:desk"));
    EXPECT_EQ(main.programScene().name, "Desk Cam");
    // The scene is built from the camera alone; the ticker waiting on preview must not go on air
    // with it.
    ASSERT_EQ(main.programScene().layers.size(), 1u);
    EXPECT_EQ(main.programScene().layers[0].sourceID, "camera:desk");
    EXPECT_EQ(main.loadedLayoutID(), std::nullopt);
    // The edits made on preview were written back when the layout was left.
    EXPECT_EQ(model->layoutStore().layout(otherID)->layers.size(), 2u);
}

TEST_F(MonitorDrops, SourcesOnPreviewAndOverlaysOnProgramBecomeLayersWithoutATake) {
    struct Case {
        const char* name;
        const char* sourceID;
        DropTarget target;
    };
    // A camera on program is missing here on purpose: it causes a take, which the test above
    // covers.
    const Case cases[] = {
        {"overlay on program", "overlay:ticker", DropTarget::program},
        {"overlay on preview", "overlay:ticker", DropTarget::preview},
        {"camera on preview", "camera:desk", DropTarget::preview},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitcherEngine& main = model->switcher();
        main.setScene(MixerScene{}, true);
        main.setScene(MixerScene{}, false);
        showView();
        const Canvas before = canvasOf(main);
        EXPECT_TRUE(dropText(c.target, c.sourceID));
        const bool toProgram = c.target == DropTarget::program;
        const MixerScene& changed = toProgram ? main.programScene() : main.previewScene();
        const MixerScene& kept = toProgram ? main.previewScene() : main.programScene();
        // The same scene id before and after shows that the layer was added to the existing scene
        // and that no new scene took its place.
        EXPECT_EQ(changed.id, (toProgram ? before.program : before.preview).id);
        ASSERT_EQ(changed.layers.size(), 1u);
        EXPECT_EQ(changed.layers[0].sourceID, c.sourceID);
        EXPECT_EQ(kept, toProgram ? before.preview : before.program);
        EXPECT_FALSE(main.isTransitioning());
    }
}

// While a transition is running, a camera dropped on program gets as far as preview: the drop is
// accepted, but program stays as it was and the running transition goes on.
TEST_F(MonitorDrops, AProgramDropDuringATransitionStillReplacesPreview) {
    SwitcherEngine& main = model->switcher();
    main.setSelectedTransition(TransitionKind::crossfade);
    // A full second, so the transition is still running when the drop arrives.
    main.setTransitionDuration(1.0);
    main.take();
    ASSERT_TRUE(main.isTransitioning());
    showView();
    const MixerScene programBefore = main.programScene();
    EXPECT_TRUE(dropText(DropTarget::program, "camera:desk"));
    EXPECT_EQ(main.previewScene().name, "Desk Cam");
    EXPECT_EQ(main.programScene(), programBefore);
    EXPECT_TRUE(main.isTransitioning());
}

TEST_F(MonitorDrops, OnTheVerticalCanvasDropsActOnTheVerticalSwitcherOnly) {
    // Set before the view is built, so the row opens with the vertical lineup.
    model->settings().setEditCanvas(EditCanvas::vertical);
    showView();
    const Canvas mainBefore = canvasOf(model->switcher());
    EXPECT_TRUE(dropText(DropTarget::program, "camera:desk"));
    EXPECT_EQ(model->verticalSwitcher().programScene().name, "Desk Cam");
    // The main program monitor shown for reference takes nothing.
    EXPECT_FALSE(dropText(DropTarget::none, "camera:desk"));
    EXPECT_EQ(canvasOf(model->switcher()), mainBefore);
}

// Accepting a drop and acting on it are separate. Short text is accepted even if it names no known
// layout, and then nothing changes; files, very long text and data without text are refused
// outright.
TEST_F(MonitorDrops, DropsThatNameNothingOrComeFromOutsideChangeNothing) {
    const QString fileURL = "file:///tmp/quillmarrow-drop.png";
    const QString bigText(10 * 1024, 'a');
    // Sources under exactly those ids show that the drop is refused, not just unmatched.
    addSource(fileURL.toStdString(), "File", SourceKind::still);
    addSource(bigText.toStdString(), "Big", SourceKind::still);
    showView();
    struct Case {
        const char* name;
        // A function fills the data in place, because QMimeData is a QObject and cannot be copied
        // out of the table.
        std::function<void(QMimeData&)> fill;
        bool accepted;
    };
    const Case cases[] = {
        {"unknown layout id",
         [](QMimeData& m) {
             m.setText("scene:" + QString::fromStdString(Uuid::generate().toString()));
         },
         true},
        {"scene prefix without a UUID", [](QMimeData& m) { m.setText("scene:not-a-uuid"); }, true},
        {"file URL",
         [&](QMimeData& m) {
             // Text and URL both name a registered source here, so the refusal must come from the
             // URL being present.
             m.setUrls({QUrl(fileURL)});
             m.setText(fileURL);
         },
         false},
        {"10 KiB of text", [&](QMimeData& m) { m.setText(bigText); }, false},
        {"no text at all", [](QMimeData& m) { m.setData("image/png", "PNG"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const DropTarget target : {DropTarget::preview, DropTarget::program}) {
            // Taken anew for each target, so a change is pinned to the drop that made it.
            const Canvas before = canvasOf(model->switcher());
            const auto logBefore = model->messageLog().lines().size();
            QMimeData mime;
            c.fill(mime);
            EXPECT_EQ(deliverDrop(monitor(target), mime), c.accepted);
            EXPECT_EQ(canvasOf(model->switcher()), before);
            // A drop that does nothing must not write to the message log either.
            EXPECT_EQ(model->messageLog().lines().size(), logBefore);
        }
    }
}

}  // namespace
}  // namespace qm
