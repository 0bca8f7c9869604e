/*
 * Drives the main window with real frames and checks the colours its monitors end up showing. The
 * fixture builds the model, turns studio mode on and shows a MainView, so Preview and Program are
 * separate pictures. A test puts a two-colour still on Preview, ticks the engine through render(),
 * and then polls the monitor, because the picture arrives later than the tick. The last test
 * compares whole-window grabs with stored images.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QTest>

#include "GoldenImage.h"
#include "MainWindowFixture.h"
#include "WaitUntil.h"
#include "app/StreamingController.h"
#include "render/CompositorEngine.h"
#include "switcher/SwitcherEngine.h"
#include "ui/main/CanvasMonitor.h"
#include "ui/main/MainView.h"
#include "ui/main/MixerArea.h"
#include "ui/main/MonitorsRow.h"

namespace qm {
namespace {

// A still whose left half is red and right half blue, so a frame shows where it landed.
std::filesystem::path writeKeyStill(const std::filesystem::path& folder) {
    // 320 by 180 is 16:9, so the still can fill a canvas of that shape without bars. Columns 0 to
    // 159 stay red and 160 to 319 turn blue.
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = image.width() / 2; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    }
    const auto path = folder / "key-still.png";
    EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
    return path;
}

// Compares channel by channel, and all three must be within 40. For pure red, (215, 40, 40) still
// passes and (214, 0, 0) does not.
bool near(QRgb pixel, QColor expected) {
    const int tolerance = 40;
    return std::abs(qRed(pixel) - expected.red()) <= tolerance &&
           std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
           std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

// True when the monitor's picture shows the key still filling its 16:9 canvas.
bool showsKeyStill(CanvasMonitor& monitor) {
    // The samples sit at a quarter and three quarters of the width, well away from the seam: in a
    // picture 400 wide they are x = 100 and x = 300, with the seam at 200. A mirrored, shifted or
    // blank picture fails at one of them.
    const QImage picture = monitor.picture().grab().toImage();
    const int y = picture.height() / 2;
    return near(picture.pixel(picture.width() / 4, y), Qt::red) &&
           near(picture.pixel(picture.width() * 3 / 4, y), Qt::blue);
}

// A monitor shows a new frame once it has been read back on the read-back thread.
bool comesToShowKeyStill(CanvasMonitor& monitor) {
    return test::waitUntil([&] { return showsKeyStill(monitor); });
}

class MonitorPicture : public testing::Test {
  protected:
    // Studio mode is set before the view exists, so the window is built with it on. A failed
    // assertion here keeps the test body from running, so tests can rely on an exposed window.
    void SetUp() override {
        model = &fixture.f.build();
        model->switcher().setStudioMode(true);
        view = std::make_unique<MainView>(fixture.context());
        view->resize(1280, 800);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // The ticks do not wait for the read-back, so a caller that expects a new picture has to poll
    // for it afterwards.
    void render() {
        for (int i = 0; i < 3; ++i) fixture.f.tick();
    }

    // lineup() and monitors() are parallel lists: the kind found at index i belongs to the monitor
    // at index i.
    CanvasMonitor& monitor(MonitorKind kind) const {
        const MonitorsRow& row = view->mixerArea().monitors();
        for (std::size_t i = 0; i < row.lineup().size(); ++i) {
            if (row.lineup()[i].kind == kind) return *row.monitors()[i];
        }
        // A function that returns a reference cannot use a fatal assertion, so the failure is
        // recorded and the first monitor stands in. That needs a row with at least one monitor.
        ADD_FAILURE() << "no such monitor";
        return *row.monitors().front();
    }

    // Members are destroyed in reverse order, so the view goes before the fixture whose context it
    // was made from.
    test::MainWindowFixture fixture;
    AppModel* model = nullptr;
    std::unique_ptr<MainView> view;
};

TEST_F(MonitorPicture, AStillOnPreviewShowsOnThePreviewMonitorAndAfterTakeOnProgram) {
    const std::string id = model->library().addImageSource(writeKeyStill(fixture.f.data.path()));
    // The id is returned before the source can be counted on to be in the library. Due work has to
    // be run inside the poll, or the wait could not see it arrive.
    ASSERT_TRUE(test::waitUntil([&] {
        fixture.f.queue.runDue();
        return model->library().sourceWithID(id) != nullptr;
    }));
    model->switcher().addLayer(LayerState(id));
    render();
    CanvasMonitor& preview = monitor(MonitorKind::preview);
    CanvasMonitor& program = monitor(MonitorKind::program);
    // The cast avoids integer division, which would give 1. The margin leaves room for whole-pixel
    // sizes: 301 by 169 gives 1.781 against 1.778.
    EXPECT_NEAR(double(preview.picture().width()) / preview.picture().height(), 16.0 / 9, 0.02);
    EXPECT_TRUE(comesToShowKeyStill(preview));
    // This check comes after the wait for Preview, so the still is known to have reached a monitor
    // by now and its absence on Program means something.
    EXPECT_FALSE(showsKeyStill(program));

    QPushButton* take = view->mixerArea().transitionControls()->takeButton();
    ASSERT_TRUE(take);
    take->click();
    // Moving the clock 0.1 past the transition's length puts it beyond its end. The render() that
    // follows then draws the finished state, not a blend.
    fixture.f.queue.advance(model->switcher().transitionDuration() + 0.1);
    render();
    EXPECT_FALSE(model->switcher().isTransitioning());
    EXPECT_TRUE(comesToShowKeyStill(program));
}

// A still on Program with the replay buffer taking every frame: while a sheet is open over the
// window, Program keeps its picture on every tick.
TEST_F(MonitorPicture, ProgramKeepsDrawingWhileASheetIsOpen) {
    const std::string id = model->library().addImageSource(writeKeyStill(fixture.f.data.path()));
    ASSERT_TRUE(test::waitUntil([&] {
        fixture.f.queue.runDue();
        return model->library().sourceWithID(id) != nullptr;
    }));
    model->switcher().addLayer(LayerState(id));
    model->switcher().take();
    fixture.f.queue.advance(model->switcher().transitionDuration() + 0.1);
    render();
    CanvasMonitor& program = monitor(MonitorKind::program);
    ASSERT_TRUE(comesToShowKeyStill(program));

    struct Sheet {
        const char* name;
        std::function<void()> open;
        std::function<void()> close;
    };
    // The sheets are opened and closed through model state, not by clicks. The lambdas capture by
    // reference, which is fine because they run only inside this test.
    const Sheet sheets[] = {
        {"destination editor",
         [&] {
             model->streamingController().setStreamEditorRequest(
                 StreamEditorRequest{Uuid::generate(), {}});
         },
         [&] { model->streamingController().setStreamEditorRequest(std::nullopt); }},
        {"first-run guide", [&] { model->settings().setShowOnboarding(true); },
         [&] { model->settings().setShowOnboarding(false); }},
    };
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.name);
        sheet.open();
        // Events are processed between ticks so that the sheet can really open and paint while
        // frames go on. The buffer is checked on each tick, since a gap in the middle would not
        // show in the final picture.
        for (int i = 0; i < 60; ++i) {
            fixture.f.tick();
            QCoreApplication::processEvents();
            ASSERT_TRUE(model->engine().programPixelBuffer()) << "tick " << i;
        }
        EXPECT_TRUE(comesToShowKeyStill(program));
        // Closed before the next round, so the two sheets are not open together.
        sheet.close();
    }
}

TEST_F(MonitorPicture, TheMainWindowLooksAsItDidOnBothCanvases) {
    render();
    // Checked ahead of the image, since a window of another width could not match the stored
    // picture.
    EXPECT_EQ(view->width(), 1280);
    EXPECT_TRUE(test::matchesGolden(view->grab().toImage(), "main-window-studio-vertical"));
    model->settings().setEditCanvas(EditCanvas::vertical);
    render();
    // New monitors are shown from the event loop, and the rail's scroll bar follows their layout.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(test::matchesGolden(view->grab().toImage(), "main-window-vertical-canvas"));
}

}  // namespace
}  // namespace qm
