/*
 * Captures real X11 windows and screens through the actual screen backend and checks the pixels
 * that arrive. Tests create windows of known colour, list them through CaptureDeviceDiscovery as
 * the application would, and hand a listed entry to a ScreenCaptureSource. Frames and the end of a
 * stream arrive in their own time, so the tests wait for them, whereas restart delays sit on a
 * manual queue and pass only when it is advanced. A counting wrapper between source and backend
 * makes the restart attempts visible.
 */
#include <gtest/gtest.h>

#include "FakeAudioInputLister.h"
#include "LockedManualMainQueue.h"
#include "WaitUntil.h"
#include "X11ScreenTest.h"
#include "platform/capture/FakeVideoCaptureBackend.h"
#include "sources/CaptureDeviceDiscovery.h"
#include "sources/ScreenCaptureSource.h"

namespace qm {
namespace {

constexpr std::uint32_t kRed = 0xff0000, kGreen = 0x00ff00;

// Counts the streams started through the real backend.
class CountingBackend final : public ScreenCaptureBackend {
  public:
    explicit CountingBackend(ScreenCaptureBackend& inner) : inner_(inner) {}
    bool preflightAccess() override { return inner_.preflightAccess(); }
    tl::expected<ShareableContent, CaptureError> shareableContent(bool onScreenOnly) override {
        return inner_.shareableContent(onScreenOnly);
    }
    tl::expected<std::unique_ptr<CaptureStream>, CaptureError> startCapture(
        const ContentFilter& filter, const StreamConfiguration& configuration,
        std::shared_ptr<CaptureStreamOutput> output, SerialQueue& queue) override {
        // Counted before the call is passed on, so attempts that fail are included; the retry test
        // depends on that.
        ++startAttempts;
        return inner_.startCapture(filter, configuration, std::move(output), queue);
    }
    int startAttempts = 0;

  private:
    // Borrowed, not owned: the wrapped backend has to outlive this object.
    ScreenCaptureBackend& inner_;
};

// Takes the start of the row from row(), so the result does not depend on how many bytes a row
// occupies. The stored order is B, G, R, A, and alpha is dropped.
std::uint32_t rgbAt(const Frame& frame, int x, int y) {
    const std::uint8_t* p = frame.pixelBuffer->row(y) + 4 * x;
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

class ScreenCaptureSourceX11 : public test::X11ScreenTest {
  protected:
    void SetUp() override {
        test::X11ScreenTest::SetUp();
        // A skip or a fatal failure in the base SetUp() returns from that function alone, so this
        // one must check before it dereferences screens_.
        if (IsSkipped() || HasFatalFailure()) return;
        backend_ = std::make_unique<CountingBackend>(*screens_);
    }
    // Lists the real screens, with fakes standing in for microphones and cameras. A fatal
    // assertion cannot be used in a function that returns a value, so a failure is recorded and an
    // empty list returned.
    ScreenTargets targets() {
        CaptureDeviceDiscovery discovery(audio_, video_, *screens_);
        auto fetched = discovery.fetchScreenTargets();
        EXPECT_TRUE(fetched) << fetched.error().localizedDescription;
        return fetched ? *fetched : ScreenTargets{};
    }
    bool waitForFrame(const ScreenCaptureSource& source) {
        return test::waitUntil([&] { return source.latestFrame().has_value(); });
    }

    std::unique_ptr<CountingBackend> backend_;
    test::FakeAudioInputLister audio_;
    FakeVideoCaptureBackend video_;
    ManualHostClock clock_;
    test::LockedManualMainQueue mainQueue_{clock_};
};

TEST_F(ScreenCaptureSourceX11, ADisplaySourcePublishesBgraAtTheCappedSize) {
    // The window covers the columns up to 960. On a screen 1920 wide, scaled to 1280, its edge
    // falls at column 640, so the probe at 100 is red and the one at 1200 sees the bare
    // background.
    windows_->create({.x = 0, .y = 0, .width = 960, .height = 1080, .rgb = kRed});
    const auto listed = targets();
    ASSERT_EQ(listed.displays.size(), 1u);
    ScreenCaptureSource source(DisplayCaptureTarget{listed.displays[0]}, *backend_, mainQueue_);
    source.setQuality(CaptureQuality::hd720);
    ASSERT_TRUE(source.start());
    ASSERT_TRUE(waitForFrame(source));
    const auto frame = *source.latestFrame();
    EXPECT_EQ(frame.pixelBuffer->width(), 1280);
    EXPECT_EQ(frame.pixelBuffer->height(), 720);
    EXPECT_EQ(rgbAt(frame, 100, 360), kRed);
    EXPECT_EQ(rgbAt(frame, 1200, 360) & 0xffffff, 0u);
    EXPECT_EQ(frame.pixelBuffer->row(10)[3], 255);  // opaque
    source.stop();
}

TEST_F(ScreenCaptureSourceX11, WindowsOf80PointsOrLessAreNotListed) {
    // Only one side is at the limit here and in the next window, which shows that either side
    // alone is enough to drop a window.
    const auto tooNarrow =
        windows_->create({.width = 80, .height = 300, .title = std::string("n")});
    const auto tooShort = windows_->create({.width = 300, .height = 80, .title = std::string("s")});
    // Large enough on both sides; it is left out for having no title.
    const auto untitled = windows_->create({.width = 300, .height = 300});
    const auto listedOne =
        windows_->create({.width = 81, .height = 81, .title = std::string("ok")});
    std::vector<std::uint32_t> ids;
    for (const auto& window : targets().windows) ids.push_back(window.windowID);
    // Compares the whole list, so any further window on the test screen would fail this too.
    EXPECT_EQ(ids, std::vector<std::uint32_t>{listedOne});
    (void)tooNarrow, (void)tooShort, (void)untitled;
}

TEST_F(ScreenCaptureSourceX11, AClosedWindowIsRetriedEvery3sAndACoveredOneKeepsItsPixels) {
    const auto captured = windows_->create({.x = 200,
                                            .y = 200,
                                            .width = 320,
                                            .height = 240,
                                            .rgb = kGreen,
                                            .title = std::string("Camera feed")});
    // Created later and therefore stacked on top. It spans 0 to 1000 both ways and hides the first
    // window completely.
    windows_->create({.x = 0,
                      .y = 0,
                      .width = 1000,
                      .height = 1000,
                      .rgb = kRed,
                      .title = std::string("Browser")});
    const auto listed = targets();
    const auto window = std::find_if(listed.windows.begin(), listed.windows.end(),
                                     [&](const auto& w) { return w.windowID == captured; });
    ASSERT_NE(window, listed.windows.end());
    ScreenCaptureSource source(WindowCaptureTarget{*window}, *backend_, mainQueue_);
    EXPECT_EQ(source.displayName(), "Camera feed");
    ASSERT_TRUE(source.start());
    ASSERT_TRUE(waitForFrame(source));
    const auto frame = *source.latestFrame();
    EXPECT_EQ(frame.pixelBuffer->width(), 320);
    // The middle of the 320x240 picture, which is (360, 320) on the screen and thus under the red
    // window.
    EXPECT_EQ(rgbAt(frame, 160, 120), kGreen);  // covered by the browser, still its own pixels

    windows_->destroy(captured);
    // The end of the stream is noticed outside this thread. Advancing the queue before the restart
    // is on it would let the time pass with nothing to run.
    ASSERT_TRUE(mainQueue_.waitForPending());  // the stream ended: a restart is scheduled
    EXPECT_EQ(backend_->startAttempts, 1);
    // Attempt 1 was the start. Each round checks that nothing happens at 2.9 seconds and that one
    // more attempt follows at 3, which fails because the window is gone.
    for (int attempt = 2; attempt <= 4; ++attempt) {
        mainQueue_.advance(2.9);
        EXPECT_EQ(backend_->startAttempts, attempt - 1);
        mainQueue_.advance(0.1);
        EXPECT_EQ(backend_->startAttempts, attempt);
        EXPECT_FALSE(source.isRunning());
        EXPECT_EQ(mainQueue_.pendingCount(), 1u);
    }
    EXPECT_EQ(source.latestFrame()->pixelBuffer, frame.pixelBuffer);  // the last picture stays
}

}  // namespace
}  // namespace qm
