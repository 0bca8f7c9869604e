/*
 * Runs the whole shell in one process and follows a single still from the library, through the
 * studio window and the cue store, until it is off the stage again. The still is solid red, so one
 * sampled pixel tells whether it is at a given place on the canvas. The drag goes in through the
 * handles, and its result is read from the preview scene, from a newly built store and from the
 * grabbed monitor picture. The stages build on each other, so the setup steps use ASSERT and end
 * the test when they fail.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QToolButton>

#include "KitApplication.h"
#include "QtEvents.h"
#include "RealClockAppModel.h"
#include "app/MediaStudioModel.h"
#include "media/FireGraphicStore.h"
#include "shell/QuillmarrowApp.h"
#include "shell/ViewSlots.h"
#include "shell/WindowRegistry.h"
#include "switcher/SwitcherEngine.h"
#include "ui/editing/LayerHandles.h"
#include "ui/kit/GpuPreviewView.h"
#include "ui/main/CanvasMonitor.h"
#include "ui/studio/MediaStudioView.h"

namespace qm {
namespace {

// With a solid fill every point of the still looks alike, so scaling it onto the canvas does not
// change what a sampled pixel shows.
std::filesystem::path writeRedStill(const std::filesystem::path& folder) {
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(Qt::red);
    const auto path = folder / "red.png";
    EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
    return path;
}

// Limits rather than equality, because the pixel has been through rendering and scaling: pure red
// (255, 0, 0) may drift down to 181 in red and up to 69 in green and blue.
bool isRed(QRgb pixel) { return qRed(pixel) > 180 && qGreen(pixel) < 70 && qBlue(pixel) < 70; }

// The stage monitor's picture at canvas fractions (x, y), as the operator sees it.
QRgb stagePixel(MediaStudioView& view, double x, double y) {
    const QImage shown = view.stageMonitor()->picture().grab().toImage();
    // The handles' geometry serves as the canvas rectangle within the picture, so (0.5, 0.5) is
    // the middle of the canvas and not of the whole monitor.
    const QRectF canvas = view.handles()->geometry();
    const QPointF at = canvas.topLeft() + QPointF(x * canvas.width(), y * canvas.height());
    return shown.pixel(at.toPoint());
}

std::optional<Point> storedCenter(const Uuid& cueID) {
    // A new store for each call, so the answer comes from what was saved and not from what the
    // running model holds in memory.
    FireGraphicStore reread;
    const FireGraphic* cue = reread.find(cueID);
    return cue ? std::optional(cue->center) : std::nullopt;
}

// The whole application on the real clocks and the Qt main queue: the main window's "Studio"
// opens the studio, a still staged there is dragged with the handles, and the settled stage
// reaches the cue's file and the stage's picture; Delete then takes it off the stage, and the
// next settle writes nothing.
TEST(StudioStageEndToEnd, ADraggedStillReachesItsCueAndDeleteTakesItOffTheStage) {
    test::kitApplication();
    test::RealClockAppModel app;
    QuillmarrowApp shell(app.environment(), placeholderSlots());
    AppModel& model = shell.model();
    const std::string id = model.library().addImageSource(writeRedStill(app.data.path()));
    ASSERT_TRUE(
        test::processEventsUntil([&] { return model.library().sourceWithID(id) != nullptr; }, 10));
    FireGraphic cue;
    cue.name = "Bug";
    cue.sourceID = id;
    cue.center = {0.3, 0.5};
    cue.size = {0.2, 0.2};
    ASSERT_TRUE(model.fireStore().upsert(cue).has_value());

    QToolButton* studioButton = nullptr;
    for (QToolButton* button : shell.mainWindow()->findChildren<QToolButton*>())
        if (button->text() == "Studio") studioButton = button;
    ASSERT_TRUE(studioButton);
    studioButton->click();
    QWidget* window = shell.windows().window("qm-studio");
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* view = window->findChild<MediaStudioView*>();
    ASSERT_TRUE(view);

    SwitcherEngine& stage = model.studioSwitcher();
    view->studio().setSelectedID(id);
    ASSERT_TRUE(
        test::processEventsUntil([&] { return stage.previewScene().layers.size() == 1; }, 10));
    // The layer can be in the scene before its picture has been drawn, so the pixel is polled
    // separately.
    ASSERT_TRUE(test::processEventsUntil([&] { return isRed(stagePixel(*view, 0.3, 0.5)); }, 20))
        << "the still shows on the stage where its cue puts it";

    LayerHandles* handles = view->handles();
    const QRectF canvas = handles->canvasRect();
    const auto px = [&](double x, double y) {
        return (canvas.topLeft() + QPointF(x * canvas.width(), y * canvas.height())).toPoint();
    };
    const QPoint from = px(0.3, 0.5), to = px(0.7, 0.5);
    QTest::mousePress(handles, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 20; ++step) {
        // Multiplying before dividing makes step 20 land exactly on the target. On a canvas 1000
        // pixels wide the pointer goes from 300 to 700, 20 pixels a step.
        const QPoint at = from + (to - from) * step / 20;
        // A drag move has no button as its cause but the left one still held, which is what the
        // last two button arguments say.
        QMouseEvent move(QEvent::MouseMove, at, handles->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, {});
        QCoreApplication::sendEvent(handles, &move);
        QCoreApplication::processEvents();
    }
    QTest::mouseRelease(handles, Qt::LeftButton, {}, to);
    // The tolerance covers the pointer's rounding to whole pixels. The value read here, not 0.7,
    // is what the file must later match exactly.
    const double movedX = stage.previewScene().layers.at(0).center.x;
    EXPECT_NEAR(movedX, 0.7, 0.01);

    EXPECT_TRUE(test::processEventsUntil(
        [&] {
            const auto center = storedCenter(cue.id);
            return center && center->x == movedX;
        },
        20))
        << "the settled stage is written into the cue's file";
    // Both points are checked, since a picture that kept the old still beside the new one would
    // pass the first test alone.
    EXPECT_TRUE(test::processEventsUntil(
        [&] { return isRed(stagePixel(*view, 0.7, 0.5)) && !isRed(stagePixel(*view, 0.3, 0.5)); },
        20))
        << "the stage shows the still moved";

    // Connected only after the drag's own write has arrived, so the count holds just what follows
    // the Delete.
    int writes = 0;
    QObject::connect(&model.fireStore(), &FireGraphicStore::graphicsChanged, [&] { ++writes; });
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The key goes to whichever widget has the focus, as a real key press would, and to the window
    // when none has it.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(focus, Qt::Key_Delete);
    EXPECT_TRUE(stage.previewScene().layers.empty());
    // An absent write can only be shown by waiting past the time it would have come, here three
    // settle delays.
    test::processEventsFor(3 * MediaStudioModel::kSettleDelay);
    EXPECT_EQ(writes, 0) << "a stage without the asset writes nothing";
    EXPECT_EQ(storedCenter(cue.id)->x, movedX);
}

}  // namespace
}  // namespace qm
