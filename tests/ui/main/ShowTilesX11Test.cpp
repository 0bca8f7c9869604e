/*
 * Checks source tiles against real pictures: a still from disk and a display captured from a
 * private X server. Two coloured windows fill that display, the model captures it through the X11
 * backend, and the test waits for frames from both sources before it grabs the tiles. Emptying the
 * Preview scene then parks the display, and a newly made grid must show the dot. The test is
 * skipped where Xvfb is not installed.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "../../sources/FakeAudioInputLister.h"
#include "AppModelFixture.h"
#include "ChildProcess.h"
#include "KitApplication.h"
#include "WaitUntil.h"
#include "X11TestWindows.h"
#include "XvfbServer.h"
#include "platform/capture/X11ScreenCaptureBackend.h"
#include "sources/AudioInputLister.h"
#include "sources/CaptureDeviceDiscovery.h"
#include "sources/ScreenCaptureSource.h"
#include "switcher/SwitcherEngine.h"
#include "ui/editing/SourceGridView.h"
#include "ui/editing/SourceThumbnail.h"
#include "ui/kit/GpuPreviewView.h"

namespace qm {
namespace {

using test::AppModelFixture;

// Each channel may be off by up to 40, which absorbs small colour changes yet keeps red, green,
// blue and magenta apart.
bool near(QRgb pixel, QColor expected) {
    const int tolerance = 40;
    return std::abs(qRed(pixel) - expected.red()) <= tolerance &&
           std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
           std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

// Whether the tile's picture shows `left` in its left quarter and `right` in its right one.
bool tileShows(SourceThumbnail& tile, QColor left, QColor right) {
    // Reads the middle row at a quarter and three quarters of the width, so the seam in the centre
    // does not matter.
    const QImage picture = tile.picture()->grab().toImage();
    const int y = picture.height() / 2;
    return near(picture.pixel(picture.width() / 4, y), left) &&
           near(picture.pixel(picture.width() * 3 / 4, y), right);
}

std::filesystem::path writeStill(const std::filesystem::path& folder) {
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 0; y < image.height(); ++y)
        for (int x = image.width() / 2; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    const auto path = folder / "still.png";
    EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
    return path;
}

// Live-input tiles over a still and a real X display: each shows its own picture, and the
// parked dot follows the model's parking of the display.
TEST(ShowTilesX11, TilesShowTheirSourcesPicturesAndTheParkedDot) {
    if (!test::isInstalled("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    test::kitApplication();
    // Locals are destroyed in reverse order, so the model's fixture goes first, then the capture
    // backend, then the windows, and the server they all depend on goes last.
    test::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.isRunning());
    test::X11TestWindows windows(xvfb.display());
    ASSERT_TRUE(windows.isConnected());
    // Side by side the two windows cover 1920 columns: green from 0 to 959 and magenta from 960 to
    // 1919. The tile's sample points correspond to columns 480 and 1440, in the middle of each.
    windows.create({.x = 0, .width = 960, .height = 1080, .rgb = 0x00ff00, .title = {}, .pid = {}});
    windows.create(
        {.x = 960, .width = 960, .height = 1080, .rgb = 0xff00ff, .title = {}, .pid = {}});
    // Makes sure the server has handled the window requests before anything is captured.
    windows.sync();

    X11ScreenCaptureBackend x11(xvfb.display());
    AppModelFixture f;
    // The backend has to be set before build(), which creates the model. The fixture is given only
    // its address, so x11 must outlive it.
    f.screenBackend = &x11;
    f.build();
    AppModel& model = *f.model;

    const std::string stillID = model.library().addImageSource(writeStill(f.data.path()));
    test::FakeAudioInputLister audio;
    CaptureDeviceDiscovery discovery(audio, f.cameras, x11);
    const auto targets = discovery.fetchScreenTargets();
    ASSERT_TRUE(targets && !targets->displays.empty());
    const std::string displayID =
        model.library().addScreenCaptureSource(DisplayCaptureTarget{targets->displays[0]});
    // Being on the switcher is what keeps the display unparked for the first half of the test.
    model.switcher().addLayer(LayerState(displayID));
    // Waiting for actual frames, not just for the sources, means the tiles have something to draw
    // when they are grabbed.
    ASSERT_TRUE(f.pumpUntil([&] {
        const auto still = model.library().sourceWithID(stillID);
        const auto display = model.library().sourceWithID(displayID);
        return still && still->latestFrame() && display && display->latestFrame();
    }));

    // The still is tile 0 and the display tile 1; the checks below rely on that order. The parked
    // callback asks the model by reference, so the model must outlive the grid.
    auto makeGrid = [&] {
        SourceGridView::Actions actions;
        actions.isParked = [&](const std::string& id) {
            return model.library().isSourceParked(id);
        };
        auto grid =
            std::make_unique<SourceGridView>(std::vector{model.library().sourceWithID(stillID),
                                                         model.library().sourceWithID(displayID)},
                                             model.engine(), f.clock, actions);
        grid->resize(480, 200);
        grid->show();
        QCoreApplication::processEvents();
        return grid;
    };
    auto grid = makeGrid();
    ASSERT_EQ(grid->tiles().size(), 2u);
    EXPECT_TRUE(tileShows(*grid->tiles()[0], Qt::red, Qt::blue));
    EXPECT_TRUE(tileShows(*grid->tiles()[1], QColor(0, 255, 0), QColor(255, 0, 255)));
    ASSERT_FALSE(model.library().isSourceParked(displayID));
    EXPECT_FALSE(grid->tiles()[1]->parkedDot());

    // Off the switcher the display is parked; a new grid shows the dot on its tile.
    model.switcher().loadSceneToPreview(MixerScene{});
    ASSERT_TRUE(model.library().isSourceParked(displayID));
    // The new grid is complete before the assignment destroys the old one.
    grid = makeGrid();
    ASSERT_TRUE(grid->tiles()[1]->parkedDot());
    EXPECT_EQ(grid->tiles()[1]->parkedDot()->toolTip(), SourceThumbnail::kParkedHelp);
    // The test does not fix whether the still is parked; its dot only has to agree with the model.
    EXPECT_EQ(grid->tiles()[0]->parkedDot() != nullptr, model.library().isSourceParked(stillID));
    // The grid goes before the source is removed, so no tile is left showing it. Running the queue
    // then carries out work that the removal left due.
    grid.reset();
    model.library().removeSource(model.library().sourceWithID(displayID));
    f.queue.runDue();
}

}  // namespace
}  // namespace qm
