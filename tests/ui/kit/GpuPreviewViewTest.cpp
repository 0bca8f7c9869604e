#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QInputDevice>
#include <QTimer>
#include <atomic>

#include "QtEvents.h"
#include "TempDir.h"
#include "base/DiagnosticLog.h"
#include "base/HostClock.h"
#include "platform/gpu/GpuContext.h"
#include "render/CompositorEngine.h"
#include "render/FrameClock.h"
#include "scene/StaticSource.h"
#include "ui/kit/GpuPreviewView.h"

namespace qm {
namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "GpuPreviewViewTest";
    static char* argv[] = {name, nullptr};
    // Qt's list of input devices must outlive the application, which deletes the pointing device
    // a shown window makes: made first, the list is destroyed after it at exit.
    (void)QInputDevice::devices();
    static QApplication app(argc, argv);
    return app;
}

PixelBufferRef whiteFrame(int width, int height) {
    auto frame = PixelBuffer::create(width, height);
    frame->fill(255, 255, 255, 255);
    return frame;
}

// A rendered frame whose GPU side the test finishes by hand: until then its CPU memory holds
// nothing; a monitor that waits for it is a fault.
class SlowGpuFrame final : public PixelBuffer {
  public:
    explicit SlowGpuFrame(QRgb colour) : PixelBuffer(64, 36, 64 * 4), colour_(colour) {}
    bool isReady() const override { return ready_; }
    void readBackLater() const override { ++readBacksAsked; }
    void waitUntilReady() const override { ++waits; }
    void finish() {
        fill(qBlue(colour_), qGreen(colour_), qRed(colour_), 255);
        ready_ = true;
    }

    mutable int readBacksAsked = 0;
    mutable int waits = 0;

  private:
    QRgb colour_;
    std::atomic<bool> ready_{false};
};

class GpuPreviewViewTest : public testing::Test {
  protected:
    GpuPreviewViewTest() { application(); }

    std::unique_ptr<GpuPreviewView> view(GpuPreviewView::PixelBufferProvider provider, int width,
                                         int height) {
        auto v = std::make_unique<GpuPreviewView>(std::move(provider), 30, clock, &log);
        v->resize(width, height);
        return v;
    }

    std::string logText() { return test::readFile(dir / "pose.log"); }

    ManualHostClock clock{10.0};
    test::TempDir dir;
    DiagnosticLog log{dir / "pose.log"};
};

TEST_F(GpuPreviewViewTest, LetterboxesTheFrameOverTheClearColour) {
    auto v = view([] { return whiteFrame(1920, 1080); }, 1000, 1000);
    const QImage shot = v->grab().toImage();
    const QRgb clear = GpuPreviewView::clearColor().rgb();
    EXPECT_EQ(QColor(8, 8, 11).rgb(), clear);
    // 1920×1080 in 1000×1000: full width, 562.5 pixels high, centred.
    EXPECT_EQ(clear, shot.pixel(500, 200));
    EXPECT_EQ(clear, shot.pixel(500, 800));
    EXPECT_EQ(qRgb(255, 255, 255), shot.pixel(500, 230));
    EXPECT_EQ(qRgb(255, 255, 255), shot.pixel(500, 770));
    EXPECT_EQ(qRgb(255, 255, 255), shot.pixel(0, 500));
    EXPECT_EQ(qRgb(255, 255, 255), shot.pixel(999, 500));
}

TEST_F(GpuPreviewViewTest, WithoutABufferShowsOnlyTheClearColourAndSaysSo) {
    auto v = view([] { return PixelBufferRef{}; }, 800, 450);
    const QImage shot = v->grab().toImage();
    EXPECT_EQ(GpuPreviewView::clearColor().rgb(), shot.pixel(400, 225));
    const std::string text = logText();
    EXPECT_NE(std::string::npos, text.find("MTK draw ok size=800x450 buffer=nil"));
}

TEST_F(GpuPreviewViewTest, DiagnosticsOnlyForWideViewsAndAtMostEveryTwoSeconds) {
    auto narrow = view([] { return whiteFrame(64, 36); }, 799, 400);
    narrow->grab();
    EXPECT_EQ("", logText());

    auto wide = view([] { return whiteFrame(64, 36); }, 800, 400);
    wide->grab();
    clock.advance(1.0);
    wide->grab();
    clock.advance(1.5);
    wide->grab();
    const std::string text = logText();
    std::size_t lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(2u, lines);
    EXPECT_NE(std::string::npos, text.find("MTK draw ok size=800x400 buffer=64x36"));
}

TEST_F(GpuPreviewViewTest, RepaintsAtItsFrameRate) {
    auto v = view([] { return PixelBufferRef{}; }, 100, 100);
    const auto* timer = v->findChild<QTimer*>();
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 33);
    v->setFps(60);
    EXPECT_EQ(timer->interval(), 16);
    EXPECT_TRUE(timer->isActive());
    v->setFps(0);
    EXPECT_EQ(timer->interval(), 1000);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

QRgb centre(GpuPreviewView& view) {
    const QImage shot = view.grab().toImage();
    return shot.pixel(shot.width() / 2, shot.height() / 2);
}

TEST_F(GpuPreviewViewTest, PaintsTheNewestFinishedFrameAndNeverWaitsForTheGpu) {
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);
    PixelBufferRef latest;
    auto v = view([&] { return latest; }, 160, 90);
    const QRgb clear = GpuPreviewView::clearColor().rgb();

    auto first = std::make_shared<SlowGpuFrame>(red);
    latest = first;
    EXPECT_EQ(clear, centre(*v)) << "nothing finished yet";
    EXPECT_EQ(1, first->readBacksAsked);
    first->finish();
    EXPECT_EQ(red, centre(*v));

    // Two newer frames while the GPU is busy: the finished one stays on screen, and only one
    // read-back is asked for per frame interval.
    auto second = std::make_shared<SlowGpuFrame>(green);
    auto third = std::make_shared<SlowGpuFrame>(blue);
    latest = second;
    clock.advance(1.0 / 30);
    EXPECT_EQ(red, centre(*v));
    EXPECT_EQ(1, second->readBacksAsked);
    latest = third;
    EXPECT_EQ(red, centre(*v));
    EXPECT_EQ(0, third->readBacksAsked) << "the second frame's read-back is still running";

    // The frame asked for is shown once it is finished, though a newer one is the latest.
    second->finish();
    clock.advance(1.0 / 30);
    EXPECT_EQ(green, centre(*v));
    EXPECT_EQ(1, third->readBacksAsked);

    // What is on screen stays held, so no pool can draw into it, until a newer frame replaces it.
    std::weak_ptr<PixelBuffer> onScreen = second;
    second.reset();
    EXPECT_FALSE(onScreen.expired());
    third->finish();
    EXPECT_EQ(blue, centre(*v));
    EXPECT_TRUE(onScreen.expired());

    latest = nullptr;
    EXPECT_EQ(clear, centre(*v));
    for (const auto* frame : {first.get(), third.get()}) EXPECT_EQ(0, frame->waits);
}

// A test on the real frame clock and the Qt event loop: the engine composites on its own
// thread, the monitor paints on its timer and shows the picture without waiting for the GPU.
TEST_F(GpuPreviewViewTest, ShowsTheEnginesPictureOnTheRealClock) {
    SteadyHostClock realClock;
    CompositorEngine engine(GpuContext::shared(), realClock,
                            std::make_unique<ThreadFrameClock>(realClock, 60));
    auto orange = PixelBuffer::create(64, 36);
    orange->fill(0, 128, 255, 255);
    engine.addSource(std::make_shared<StaticSource>("orange", "Orange", orange));
    RenderLayer layer;
    layer.sourceID = "orange";
    engine.setProgramPlanProvider([layer](double) { return RenderPlan{{layer}}; });
    engine.start();

    GpuPreviewView monitor([&engine] { return engine.programPixelBuffer(); }, 30, realClock);
    monitor.resize(320, 180);
    monitor.show();
    QRgb seen = 0;
    test::processEventsUntil([&] { return (seen = centre(monitor)) == qRgb(255, 128, 0); }, 20);
    EXPECT_EQ(qRgb(255, 128, 0), seen);
}

}  // namespace
}  // namespace qm
