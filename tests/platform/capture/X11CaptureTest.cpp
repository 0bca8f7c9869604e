/*
 * Captures displays, windows and applications from a test X screen and checks single pixels of the
 * pictures delivered. Each test creates coloured windows at known places, starts a stream through
 * the fixture, and waits on a RecordingOutput until enough complete pictures have come. The stream
 * and the test thread meet in that output, whose lock guards the published picture, the counters
 * and the stop message. Colours are compared as 0xRRGGBB, and places that no captured window
 * covers are expected to be black.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "X11ScreenTest.h"
#include "base/SerialQueue.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff;

// Keeps the newest complete picture a stream delivers and lets the test wait for pictures or
// the end. The stream writes into a target of its own, so a read never sees a half-drawn frame.
class RecordingOutput final : public CaptureStreamOutput {
  public:
    // The returned view stays valid until the next call, which may reallocate target_. Each frame
    // starts from zeros, so nothing of the previous picture shows through where the stream draws
    // nothing.
    BgraImageView frameTarget(int width, int height) override {
        std::lock_guard guard(lock_);
        target_.assign(std::size_t(width) * height * 4, 0);
        targetWidth_ = width;
        targetHeight_ = height;
        return {target_.data(), std::size_t(width) * 4, width, height};
    }
    void didOutputFrame(CaptureFrameStatus status, double) override {
        std::lock_guard guard(lock_);
        if (status == CaptureFrameStatus::complete) {
            ++complete_;
            // The picture and its size are published together under the lock, so a reader never
            // pairs old pixels with a new width. An incomplete frame leaves the last complete
            // picture in place.
            pixels_ = target_;
            width_ = targetWidth_;
            height_ = targetHeight_;
        } else {
            ++incomplete_;
        }
        changed_.notify_all();
    }
    void didStopWithError(const CaptureError& error) override {
        std::lock_guard guard(lock_);
        stopError_ = error.localizedDescription;
        changed_.notify_all();
    }

    // The count runs from the creation of the output, not from this call. A test that changes
    // something midway must therefore ask for a higher total than before. Returns false after 10
    // s.
    bool waitForCompleteFrames(int count) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, 10s, [&] { return complete_ >= count; });
    }
    // Empty if the stream has not stopped within 10 s, so comparing the result with the expected
    // text also catches a timeout.
    std::optional<std::string> waitForStop() {
        std::unique_lock guard(lock_);
        changed_.wait_for(guard, 10s, [&] { return stopError_.has_value(); });
        return stopError_;
    }
    // The newest picture's pixel as 0xRRGGBB.
    std::uint32_t rgbAt(int x, int y) {
        std::lock_guard guard(lock_);
        // The bytes lie in the order B, G, R, A. Nothing is checked here: a complete picture must
        // have arrived, and x and y must lie inside it.
        const std::uint8_t* p = pixels_.data() + (std::size_t(y) * width_ + x) * 4;
        return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }
    std::pair<int, int> size() {
        std::lock_guard guard(lock_);
        return {width_, height_};
    }
    int incompleteFrames() {
        std::lock_guard guard(lock_);
        return incomplete_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::uint8_t> target_, pixels_;
    int targetWidth_ = 0, targetHeight_ = 0;
    int width_ = 0, height_ = 0, complete_ = 0, incomplete_ = 0;
    std::optional<std::string> stopError_;
};

class X11Capture : public test::X11ScreenTest {
  protected:
    // A failed listing is recorded and comes back empty, so displays.at(0) in a test throws
    // instead of reading past the end.
    ShareableContent content(bool onScreenOnly = true) {
        auto listed = screens_->shareableContent(onScreenOnly);
        EXPECT_TRUE(listed) << listed.error().localizedDescription;
        return listed ? *listed : ShareableContent{};
    }
    // Lists anew on each call, so the window must already exist and be visible to the listing. A
    // miss is recorded as a failure and gives a default window.
    CaptureWindow listedWindow(xcb_window_t id) {
        for (const auto& window : content().windows) {
            if (window.windowID == id) return window;
        }
        ADD_FAILURE() << "window " << id << " is not listed";
        return {};
    }
    // A failed start is recorded and returns null. The caller must keep the returned stream in a
    // local for as long as it wants pictures.
    std::unique_ptr<CaptureStream> capture(const ContentFilter& filter, int width, int height,
                                           std::shared_ptr<RecordingOutput> output,
                                           bool showsCursor = false) {
        StreamConfiguration configuration;
        configuration.width = width;
        configuration.height = height;
        configuration.showsCursor = showsCursor;
        auto stream = screens_->startCapture(filter, configuration, output, queue_);
        EXPECT_TRUE(stream) << stream.error().localizedDescription;
        return stream ? std::move(*stream) : nullptr;
    }

    // As a member of the fixture, the queue outlives the streams that the tests hold in locals.
    SerialQueue queue_{"Quillmarrow.ScreenCaptureSource"};
};

TEST_F(X11Capture, ListsTheMonitorAndTheClientWindowsWithTheirApplication) {
    const auto bottom = windows_->create(
        {.x = 10, .y = 20, .width = 300, .height = 200, .title = std::string("Bottom ✓")});
    const auto top = windows_->create(
        {.x = 50, .y = 60, .width = 120, .height = 90, .title = std::nullopt, .wmClass = "QmTest"});
    const auto listed = content();
    ASSERT_EQ(listed.displays.size(), 1u);
    EXPECT_EQ(listed.displays[0].width, 1920);
    EXPECT_EQ(listed.displays[0].height, 1080);

    ASSERT_EQ(listed.windows.size(), 2u);
    // The window created later lies on top, so the listing runs against the order of creation.
    EXPECT_EQ(listed.windows[0].windowID, top);  // front first
    EXPECT_FALSE(listed.windows[0].title.has_value());
    EXPECT_EQ(listed.windows[1].windowID, bottom);
    EXPECT_EQ(listed.windows[1].title, "Bottom ✓");
    EXPECT_EQ((std::tuple{listed.windows[1].x, listed.windows[1].y, listed.windows[1].width,
                          listed.windows[1].height}),
              (std::tuple{10.0, 20.0, 300.0, 200.0}));

    // The windows belong to this very process, so the application's identifier must be the file
    // name of the running test program.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    // Two windows of one process make one application entry.
    ASSERT_EQ(listed.applications.size(), 1u);
    EXPECT_EQ(listed.applications[0].bundleIdentifier, exe);
    EXPECT_EQ(listed.applications[0].applicationName, "QmTest");
    EXPECT_EQ(listed.applications[0].processID, ::getpid());
    ASSERT_TRUE(listed.windows[1].owningApplication);
    EXPECT_EQ(listed.windows[1].owningApplication->bundleIdentifier, exe);
}

TEST_F(X11Capture, DisplayCaptureScalesTheScreenToTheConfiguredSize) {
    windows_->create({.x = 0, .y = 0, .width = 960, .height = 540, .rgb = kRed});
    windows_->create({.x = 960, .y = 540, .width = 960, .height = 540, .rgb = kBlue});
    const auto display = content().displays.at(0);
    auto output = std::make_shared<RecordingOutput>();
    auto stream = capture(ContentFilter::displayExcluding(display, {}), 1280, 720, output);
    ASSERT_TRUE(stream);
    ASSERT_TRUE(output->waitForCompleteFrames(2));
    EXPECT_EQ(output->size(), (std::pair{1280, 720}));
    // The scale is 1280 / 1920 = 2/3, so red fills the picture up to (640, 360) and blue starts
    // there. Point (1200, 100) comes from (1800, 150) on the screen, where there is no window.
    EXPECT_EQ(output->rgbAt(100, 100), kRed);
    EXPECT_EQ(output->rgbAt(1200, 700), kBlue);
    EXPECT_EQ(output->rgbAt(1200, 100), 0u);  // the bare root is black
    EXPECT_TRUE(stream->stopCapture());
}

TEST_F(X11Capture, ACoveredWindowIsCapturedWithItsOwnPixels) {
    const auto covered = windows_->create({.x = 100,
                                           .y = 100,
                                           .width = 200,
                                           .height = 150,
                                           .rgb = kRed,
                                           .title = std::string("covered")});
    windows_->create({.x = 50,
                      .y = 50,
                      .width = 400,
                      .height = 400,
                      .rgb = kBlue,
                      .title = std::string("cover")});
    auto output = std::make_shared<RecordingOutput>();
    auto stream =
        capture(ContentFilter::desktopIndependentWindow(listedWindow(covered)), 200, 150, output);
    ASSERT_TRUE(stream);
    ASSERT_TRUE(output->waitForCompleteFrames(2));
    // Coordinates are the window's own: (5, 5) is (105, 105) on the screen, deep under the blue
    // cover, and (195, 145) lies near the opposite corner.
    EXPECT_EQ(output->rgbAt(5, 5), kRed);
    EXPECT_EQ(output->rgbAt(195, 145), kRed);

    // A display capture alongside the first proves that the cover really was on top, without which
    // the red pixels would show nothing.
    auto screen = std::make_shared<RecordingOutput>();
    auto displayStream =
        capture(ContentFilter::displayExcluding(content().displays.at(0), {}), 1920, 1080, screen);
    ASSERT_TRUE(screen->waitForCompleteFrames(1));
    EXPECT_EQ(screen->rgbAt(150, 150), kBlue);  // on screen the cover hides it
}

TEST_F(X11Capture, ADisplayCaptureLeavesExcludedWindowsOut) {
    windows_->create({.x = 0, .y = 0, .width = 400, .height = 400, .rgb = kRed});
    const auto panel = windows_->create({.x = 100,
                                         .y = 100,
                                         .width = 200,
                                         .height = 100,
                                         .rgb = kBlue,
                                         .title = std::string("presenter bar")});
    // Overlaps the panel from (250, 150) to (300, 200). Leaving the panel out must neither remove
    // this window nor cut a hole where the two meet.
    windows_->create({.x = 250, .y = 150, .width = 100, .height = 100, .rgb = kGreen});
    auto output = std::make_shared<RecordingOutput>();
    auto stream =
        capture(ContentFilter::displayExcluding(content().displays.at(0), {listedWindow(panel)}),
                1920, 1080, output);
    ASSERT_TRUE(output->waitForCompleteFrames(2));
    EXPECT_EQ(output->rgbAt(150, 120), kRed);    // under the excluded panel
    EXPECT_EQ(output->rgbAt(275, 175), kGreen);  // above it, still shown
    EXPECT_EQ(output->rgbAt(1000, 800), 0u);

    // Without exclusions the panel is captured like any window.
    ASSERT_TRUE(
        stream->updateContentFilter(ContentFilter::displayExcluding(content().displays.at(0), {})));
    // Pictures made with the old filter count too, so the wait asks for 6 in all to give the new
    // filter time to show.
    EXPECT_TRUE(output->waitForCompleteFrames(6));
    EXPECT_EQ(output->rgbAt(150, 120), kBlue);
}

TEST_F(X11Capture, DrawsThePointerOnlyWhenAsked) {
    // Plain red all around the pointer, so any other colour in the square of 60x60 pixels searched
    // below comes from the pointer.
    windows_->create({.x = 0, .y = 0, .width = 1000, .height = 1000, .rgb = kRed});
    windows_->movePointer(500, 500);
    const auto display = content().displays.at(0);
    // The stream is local to the lambda and is destroyed on return, so the two captures do not run
    // side by side.
    auto pointerPixels = [&](bool showsCursor) {
        auto output = std::make_shared<RecordingOutput>();
        auto stream =
            capture(ContentFilter::displayExcluding(display, {}), 1920, 1080, output, showsCursor);
        EXPECT_TRUE(output->waitForCompleteFrames(1));
        int changed = 0;
        for (int y = 470; y < 530; ++y) {
            for (int x = 470; x < 530; ++x) changed += output->rgbAt(x, y) != kRed;
        }
        return changed;
    };
    // The size of the pointer's image depends on the cursor in use, so a low bound is checked, not
    // an exact number.
    EXPECT_GT(pointerPixels(true), 10);
    EXPECT_EQ(pointerPixels(false), 0);
}

TEST_F(X11Capture, ApplicationCaptureCompositesItsWindowsInStackingOrderOnly) {
    windows_->create({.x = 0, .y = 0, .width = 200, .height = 200, .rgb = kRed});
    windows_->create({.x = 100, .y = 100, .width = 200, .height = 200, .rgb = kGreen});
    // Another program's window above both is left out.
    windows_->create({.x = 0, .y = 0, .width = 400, .height = 400, .rgb = kBlue, .pid = 1});
    const auto listed = content();
    // The application is picked by process ID, which sets this program's two windows apart from
    // the blue one that claims process 1.
    const auto self = std::find_if(listed.applications.begin(), listed.applications.end(),
                                   [](const auto& a) { return a.processID == ::getpid(); });
    ASSERT_NE(self, listed.applications.end());
    auto output = std::make_shared<RecordingOutput>();
    auto stream = capture(ContentFilter::applicationOnDisplay(listed.displays.at(0), *self), 1920,
                          1080, output);
    ASSERT_TRUE(output->waitForCompleteFrames(2));
    // On the screen the blue window hides this point, so red here shows that the other program's
    // window was left out. At (350, 50) there is nothing but that window, which leaves black.
    EXPECT_EQ(output->rgbAt(50, 50), kRed);
    EXPECT_EQ(output->rgbAt(150, 150), kGreen);  // the later window is on top
    EXPECT_EQ(output->rgbAt(350, 50), 0u);
}

TEST_F(X11Capture, AWindowResizedDuringCaptureKeepsItsShape) {
    const auto window = windows_->create({.x = 10,
                                          .y = 10,
                                          .width = 400,
                                          .height = 200,
                                          .rgb = kRed,
                                          .title = std::string("resizable")});
    auto output = std::make_shared<RecordingOutput>();
    auto stream =
        capture(ContentFilter::desktopIndependentWindow(listedWindow(window)), 400, 200, output);
    ASSERT_TRUE(output->waitForCompleteFrames(1));
    EXPECT_EQ(output->rgbAt(10, 100), kRed);
    windows_->resize(window, 200, 200);  // now square: shown at 200×200 in the middle
    // The total includes pictures from before the resize, so 8 leaves time for ones that show the
    // new shape.
    ASSERT_TRUE(output->waitForCompleteFrames(8));
    // The square fills x from 100 to 300 of the 400-wide picture, so 200 is red, while 10 and 390
    // lie in the black bars. Stretching it to the full width would turn them red.
    EXPECT_EQ(output->rgbAt(200, 100), kRed);
    EXPECT_EQ(output->rgbAt(10, 100), 0u);
    EXPECT_EQ(output->rgbAt(390, 100), 0u);
}

TEST_F(X11Capture, AWindowThatClosesStopsTheStreamWithAnError) {
    const auto window = windows_->create({.width = 120, .height = 120, .title = std::string("w")});
    auto output = std::make_shared<RecordingOutput>();
    auto stream =
        capture(ContentFilter::desktopIndependentWindow(listedWindow(window)), 120, 120, output);
    // Makes sure that the stream is running before the window goes, so the error has to come from
    // the stream and not from the start.
    ASSERT_TRUE(output->waitForCompleteFrames(1));
    windows_->destroy(window);
    EXPECT_EQ(output->waitForStop(), "The window is no longer available.");

    // Just the ID of the closed window is filled in, so the start has to look the window up itself
    // and refuse it with the same text.
    auto again = screens_->startCapture(
        ContentFilter::desktopIndependentWindow(CaptureWindow{.windowID = window}), {}, output,
        queue_);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().localizedDescription, "The window is no longer available.");
}

TEST_F(X11Capture, ReportsAMissingDisplayAsAnError) {
    // Constructing the backend reports nothing; the failed connection comes to light in the
    // listing, whose error names the display.
    X11ScreenCaptureBackend nowhere(":9999");
    auto listed = nowhere.shareableContent(true);
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().localizedDescription, "Cannot connect to the X display \":9999\".");
}

}  // namespace
}  // namespace qm
