/*
 * Renders the preview widget into images with grab, without showing it, and checks single pixels,
 * the diagnostic log and the repaint timer. Each view pulls its frame from a provider callback and
 * takes the time from a manual clock, so the log's rate limit is tested without sleeping. The
 * fixture owns clock and log, which outlive the views made inside a test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTimer>

#include "TempDir.h"
#include "base/DiagnosticLog.h"
#include "base/HostClock.h"
#include "render/GpuPreviewView.h"

namespace qm {
namespace {

// Widgets need a QApplication first. It keeps references to argc and argv, so these are static
// too, and it is built once for all tests.
QApplication& application() {
    static int argc = 1;
    static char name[] = "GpuPreviewViewTest";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

PixelBufferRef whiteFrame(int width, int height) {
    auto frame = PixelBuffer::create(width, height);
    frame->fill(255, 255, 255, 255);
    return frame;
}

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
    // Declared after `dir`, whose path it needs, and so destroyed before the folder goes.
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
    // The picture spans rows 218.75 to 781.25, so 230 and 770 lie just inside it and 200 and 800
    // just outside.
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
    // A missing buffer still counts as a good draw and is logged as nil.
    EXPECT_NE(std::string::npos, text.find("MTK draw ok size=800x450 buffer=nil"));
}

TEST_F(GpuPreviewViewTest, DiagnosticsOnlyForWideViewsAndAtMostEveryTwoSeconds) {
    // One pixel below the 800 from which draws are logged.
    auto narrow = view([] { return whiteFrame(64, 36); }, 799, 400);
    narrow->grab();
    EXPECT_EQ("", logText());

    auto wide = view([] { return whiteFrame(64, 36); }, 800, 400);
    wide->grab();
    // The clock starts at 10: the draw at 10 is logged, the one at 11 comes too soon, and the one
    // at 12.5 is 2.5 seconds after the last line and is logged again.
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
    // Whole milliseconds, rounded down: 1000 / 30 gives 33 and 1000 / 60 gives 16.
    EXPECT_EQ(timer->interval(), 33);
    v->setFps(60);
    EXPECT_EQ(timer->interval(), 16);
    EXPECT_TRUE(timer->isActive());
    v->setFps(0);
    // Zero is treated as one frame a second, so the timer keeps a usable interval.
    EXPECT_EQ(timer->interval(), 1000);
}

}  // namespace
}  // namespace qm
