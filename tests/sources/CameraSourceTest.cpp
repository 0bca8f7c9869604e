/*
 * Tests the choice of a camera format under a quality cap, and then the camera source's whole
 * life: start, stop, quality changes, bad pictures, failed starts and lost cameras. The source
 * runs against a fake backend whose shared state the test changes and reads under its lock,
 * because the source works on a queue of its own. Results from that queue are waited for, while
 * retries run on a main queue whose clock the test moves by hand. A retry must therefore be
 * pending before the clock is advanced.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>

#include "LockedManualMainQueue.h"
#include "LogCapture.h"
#include "WaitUntil.h"
#include "platform/capture/FakeVideoCaptureBackend.h"
#include "sources/CameraFormatChoice.h"
#include "sources/CameraSource.h"

namespace qm {
namespace {

using P = VideoPixelFormat;

// The last value is the same for each format made here, so comparisons turn on the pixel format
// and the size.
VideoFormat format(int width, int height, P pixelFormat = P::yuyv) {
    return {pixelFormat, width, height, 30};
}

// Reads one counter under the camera's lock. The caller must not already hold that lock, since the
// guard would take it a second time.
int locked(FakeCameraState& camera, int FakeCameraState::*count) {
    std::lock_guard guard(camera.lock);
    return camera.*count;
}

TEST(CameraFormatChoice, TakesTheLargestFormatWithinTheCap) {
    const std::vector<VideoFormat> common = {format(640, 480), format(1280, 720),
                                             format(1920, 1080), format(3840, 2160)};
    struct Case {
        const char* name;
        std::vector<VideoFormat> formats;
        CaptureQuality quality;
        std::optional<VideoFormat> expected;
    };
    // The caps limit width as well as height: with 1920x1080 and 4096x2160 on offer, uhd4k passes
    // over the larger one and takes 1920x1080. If nothing fits, as with hd720 and formats of
    // 3840x2160 and 1920x1080, the cap is dropped and the largest wins.
    const std::vector<Case> cases = {
        {"hd1080", common, CaptureQuality::hd1080, format(1920, 1080)},
        {"auto", common, CaptureQuality::auto_, format(3840, 2160)},
        {"uhd4k", common, CaptureQuality::uhd4k, format(3840, 2160)},
        {"hd720", common, CaptureQuality::hd720, format(1280, 720)},
        {"4096 wide fits auto",
         {format(1920, 1080), format(4096, 2160)},
         CaptureQuality::auto_,
         format(4096, 2160)},
        {"4096 wide is above uhd4k",
         {format(1920, 1080), format(4096, 2160)},
         CaptureQuality::uhd4k,
         format(1920, 1080)},
        {"nothing fits: the largest of all",
         {format(3840, 2160), format(1920, 1080)},
         CaptureQuality::hd720,
         format(3840, 2160)},
        {"equal sizes: the first listed",
         {format(1280, 720, P::mjpeg), format(1280, 720, P::nv12)},
         CaptureQuality::hd1080,
         format(1280, 720, P::mjpeg)},
        {"no formats", {}, CaptureQuality::hd1080, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseCameraFormat(c.formats, c.quality), c.expected);
    }
}

// Sources are locals of the tests, so they are destroyed before the backend and queue they were
// given.
class CameraSourceTest : public ::testing::Test {
  protected:
    std::shared_ptr<FakeCameraState> addCamera(std::vector<VideoFormat> formats) {
        return backend_.addCamera("usb-cam-1", "Desk Camera", std::move(formats));
    }
    std::unique_ptr<CameraSource> makeSource(const std::shared_ptr<FakeCameraState>& camera) {
        return std::make_unique<CameraSource>(camera->info, backend_, mainQueue_);
    }
    // The pixel format choice and quality changes run on the source's queue.
    static void waitForStreaming(FakeCameraState& camera, bool streaming = true) {
        // A timeout counts as a failure but leaves only this helper, so the calling test goes on
        // with its next line.
        ASSERT_TRUE(test::waitUntil([&] {
            std::lock_guard guard(camera.lock);
            return camera.streaming == streaming;
        }));
    }
    static VideoFormat activeFormat(FakeCameraState& camera) {
        std::lock_guard guard(camera.lock);
        // Without an active format this gives a default one, which matches none of the expected
        // sizes.
        return camera.active.value_or(VideoFormat{});
    }
    // Pushes one picture and waits until it comes out as the latest frame, which exercises the
    // whole path from device to converted pixels. It can be called repeatedly on the same source.
    static bool publishesRed(CameraSource& source, FakeCameraState& camera) {
        const double before = source.latestFrame() ? source.latestFrame()->presentationTime : 0;
        camera.pushFrame(81, 90, 240);
        return test::waitUntil([&] {
            auto frame = source.latestFrame();
            // The earlier frame may be red too, so a changed presentation time is what proves that
            // this is the new one.
            if (!frame || frame->presentationTime == before) return false;
            const auto* pixel = frame->pixelBuffer->data();
            // The bytes are in the order blue, green, red, alpha. The limits leave room for
            // rounding in the colour conversion.
            return pixel[2] > 240 && pixel[1] < 16 && pixel[0] < 16 && pixel[3] == 255;
        });
    }

    FakeVideoCaptureBackend backend_;
    // Declared before the queue, which is constructed with it.
    ManualHostClock clock_;
    test::LockedManualMainQueue mainQueue_{clock_};
};

TEST_F(CameraSourceTest, IsNamedAfterTheDeviceAndCapturesAtTheCappedFormat) {
    auto camera = addCamera({format(640, 480), format(1920, 1080), format(3840, 2160)});
    auto source = makeSource(camera);
    EXPECT_EQ(source->id(), "camera:usb-cam-1");
    EXPECT_EQ(source->displayName(), "Desk Camera");
    EXPECT_EQ(source->kind(), SourceKind::camera);
    EXPECT_EQ(source->quality(), CaptureQuality::hd1080);
    EXPECT_FALSE(source->isRunning());

    ASSERT_TRUE(source->start());
    EXPECT_TRUE(source->isRunning());
    // The default quality is hd1080, so the 3840x2160 format is passed over.
    EXPECT_EQ(activeFormat(*camera), format(1920, 1080));
    ASSERT_TRUE(publishesRed(*source, *camera));
    const auto frame = source->latestFrame();
    EXPECT_EQ(frame->pixelBuffer->width(), 1920);
    EXPECT_EQ(frame->pixelBuffer->height(), 1080);
    EXPECT_TRUE(frame->pixelBuffer->opaque());
    EXPECT_GT(source->lastFrameAt(), 0);

    source->stop();
    // The stream ends on the source's queue, so its end has to be waited for.
    waitForStreaming(*camera, false);
    EXPECT_FALSE(source->isRunning());
    EXPECT_TRUE(source->latestFrame());  // the slot keeps its last picture
}

TEST_F(CameraSourceTest, AQualityChangeRestartsTheStreamAtTheNewFormat) {
    auto camera = addCamera({format(1280, 720), format(1920, 1080)});
    auto source = makeSource(camera);
    ASSERT_TRUE(source->start());
    waitForStreaming(*camera);

    source->setQuality(CaptureQuality::hd720);
    // Waits for the format before the stream: the old stream may still be running, and a check for
    // streaming alone could pass before the change has begun.
    ASSERT_TRUE(test::waitUntil([&] { return activeFormat(*camera) == format(1280, 720); }));
    waitForStreaming(*camera);
    {
        std::lock_guard guard(camera->lock);
        // One stop between two starts: the change restarts the stream once and does not start a
        // second one beside it.
        EXPECT_EQ(camera->stopCount, 1);
        EXPECT_EQ(camera->startCount, 2);
    }
    EXPECT_TRUE(publishesRed(*source, *camera));
    EXPECT_EQ(source->latestFrame()->pixelBuffer->width(), 1280);

    // The format that is already active is not set again.
    const int setsBefore = locked(*camera, &FakeCameraState::setFormatCount);
    source->setQuality(CaptureQuality::hd720);
    source->setQuality(CaptureQuality::hd720);
    EXPECT_TRUE(publishesRed(*source, *camera));  // the queue has handled both by now
    std::lock_guard guard(camera->lock);
    EXPECT_EQ(camera->setFormatCount, setsBefore);
    EXPECT_EQ(camera->stopCount, 1);
}

TEST_F(CameraSourceTest, ARefusedFormatIsLoggedAndTheCameraKeepsCapturing) {
    test::LogCapture log;
    auto camera = addCamera({format(1280, 720), format(1920, 1080)});
    auto source = makeSource(camera);
    {
        std::lock_guard guard(camera->lock);
        camera->refuseFormats = true;
    }
    // A refused format does not fail the start. It is only logged.
    ASSERT_TRUE(source->start());
    EXPECT_TRUE(
        log.contains("CameraSource: device rejected format change — "
                     "The camera refused the format."));
    // The default quality would have picked 1920x1080, so 1280x720 shows that the refused format
    // was not applied.
    EXPECT_EQ(activeFormat(*camera), format(1280, 720));  // its previous format
    EXPECT_TRUE(publishesRed(*source, *camera));
}

TEST_F(CameraSourceTest, APictureThatCannotBeReadLeavesTheLatestFrame) {
    test::LogCapture log;
    auto camera = addCamera({format(640, 480)});
    auto source = makeSource(camera);
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(publishesRed(*source, *camera));
    // Copies the frame, so the comparison below still has the old values if the source replaces
    // its latest one.
    const auto before = *source->latestFrame();
    {
        std::lock_guard guard(camera->lock);
        // A 640x480 picture in yuyv takes two bytes per pixel, 614400 in all, so 100 bytes cannot
        // be converted.
        camera->pendingFrames.push_back(std::vector<std::uint8_t>(100));  // truncated
        // The picture was queued by hand, so whoever waits for frames has to be woken here.
        camera->changed.notify_all();
    }
    ASSERT_TRUE(test::waitUntil([&] {
        for (const auto& line : log.lines()) {
            // Matches only the start of the line, which leaves the wording of the reason open.
            if (line.starts_with("CameraSource 'camera:usb-cam-1' dropped a picture: "))
                return true;
        }
        return false;
    }));
    EXPECT_EQ(source->latestFrame()->pixelBuffer, before.pixelBuffer);
    EXPECT_EQ(source->latestFrame()->presentationTime, before.presentationTime);
    EXPECT_TRUE(publishesRed(*source, *camera));  // and the next good one is shown
}

TEST_F(CameraSourceTest, StartFailuresGiveTheOperatorsTextAndAllowALaterStart) {
    struct Case {
        const char* name;
        std::optional<VideoDeviceError> openError;
        std::optional<VideoDeviceError> streamingError;
        bool connected;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"permission refused",
         VideoDeviceError::accessDenied,
         {},
         true,
         "Camera access not authorized."},
        {"unplugged", {}, {}, false, "The camera is no longer connected."},
        {"in use elsewhere",
         VideoDeviceError::busy,
         {},
         true,
         "The camera is in use by another program."},
        {"buffers refused", {}, VideoDeviceError::ioFailed, true, "Cannot add camera output."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new backend for each case keeps one case's errors out of the next.
        FakeVideoCaptureBackend backend;
        auto camera = backend.addCamera("cam", "Cam", {format(1280, 720)});
        {
            std::lock_guard guard(camera->lock);
            camera->openError = c.openError;
            camera->streamingError = c.streamingError;
            camera->connected = c.connected;
        }
        CameraSource source(camera->info, backend, mainQueue_);
        auto started = source.start();
        // Stops here on an unexpected success, because reading error() from a result that holds no
        // error is undefined.
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error().message, c.message);
        EXPECT_FALSE(source.isRunning());

        {
            std::lock_guard guard(camera->lock);
            camera->openError.reset();
            camera->connected = true;
        }
        // The same source object must start now, so the failure may not have left it marked as
        // starting or running.
        EXPECT_TRUE(source.start());
        EXPECT_TRUE(source.isRunning());
    }
    // A device without any format this studio can read cannot be added.
    FakeVideoCaptureBackend backend;
    auto formatless = backend.addCamera("ir", "IR", {});
    CameraSource source(formatless->info, backend, mainQueue_);
    // Building a source for a device without formats works. The problem is reported by start().
    auto started = source.start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().message, "Cannot add camera input.");
}

// Opens block until the test lets them through, to catch a start while another is running.
class GatedBackend final : public VideoCaptureBackend {
  public:
    explicit GatedBackend(VideoCaptureBackend& inner) : inner_(inner) {}
    std::vector<VideoDeviceInfo> listDevices() override { return inner_.listDevices(); }
    // Reports that the open has been reached, then waits for the gate. Both promises can be used
    // only once, so a second open through the same object would throw.
    tl::expected<std::unique_ptr<VideoCaptureDevice>, VideoDeviceError> open(
        const std::string& id) override {
        entered.set_value();
        gate.get_future().wait();
        return inner_.open(id);
    }
    std::promise<void> entered, gate;

  private:
    // Not owned, so the wrapped backend has to outlive this one.
    VideoCaptureBackend& inner_;
};

TEST_F(CameraSourceTest, ASecondStartDuringTheFirstReturnsAtOnce) {
    auto camera = addCamera({format(1280, 720)});
    GatedBackend gated(backend_);
    CameraSource source(camera->info, gated, mainQueue_);
    // Runs on another thread, because this start blocks inside open() until the gate is set.
    auto first = std::async(std::launch::async, [&] { return source.start(); });
    // Makes sure the first start is already inside open(), so the second one really overlaps it.
    gated.entered.get_future().wait();
    // Until the gate is set, the checks must not leave the test: the future's destructor would
    // then wait for a start that cannot finish.
    EXPECT_TRUE(source.start());  // returns without waiting for the open
    EXPECT_FALSE(source.isRunning());
    gated.gate.set_value();
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(source.isRunning());
    {
        std::lock_guard guard(camera->lock);
        // The second start reported success without opening the device again.
        EXPECT_EQ(camera->openCount, 1);
    }
    source.stop();
    source.stop();  // stopping a stopped source does nothing
    EXPECT_FALSE(source.isRunning());
}

TEST_F(CameraSourceTest, ACameraUnpluggedMidStreamIsLookedForEvery3sAndRecovers) {
    test::LogCapture log;
    auto camera = addCamera({format(1280, 720)});
    auto source = makeSource(camera);
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(publishesRed(*source, *camera));

    camera->disconnect();
    // The loss is noticed on another thread, so the retry must be scheduled before the clock
    // moves.
    ASSERT_TRUE(mainQueue_.waitForPending());
    EXPECT_TRUE(
        log.contains("CameraSource 'camera:usb-cam-1' lost its camera: "
                     "The camera is no longer connected. — retrying"));
    EXPECT_TRUE(source->isRunning());  // still wanted: it comes back by itself

    const int opensBefore = locked(*camera, &FakeCameraState::openCount);
    mainQueue_.advance(2.9);
    EXPECT_EQ(locked(*camera, &FakeCameraState::openCount), opensBefore);
    mainQueue_.advance(0.1);  // 3 s: one attempt, which fails and schedules the next
    // The attempt does its work off the main queue. A newly pending retry shows that it has
    // finished and failed, so the open count can be read.
    ASSERT_TRUE(mainQueue_.waitForPending());
    EXPECT_EQ(locked(*camera, &FakeCameraState::openCount), opensBefore + 1);

    camera->reconnect();
    mainQueue_.advance(3.0);
    waitForStreaming(*camera);
    EXPECT_TRUE(publishesRed(*source, *camera));
    // Once the stream is back, no further retry may be left waiting.
    EXPECT_EQ(mainQueue_.pendingCount(), 0u);
}

TEST_F(CameraSourceTest, StoppingEndsTheSearchForALostCamera) {
    auto camera = addCamera({format(1280, 720)});
    auto source = makeSource(camera);
    ASSERT_TRUE(source->start());
    waitForStreaming(*camera);
    camera->disconnect();
    ASSERT_TRUE(mainQueue_.waitForPending());
    source->stop();
    // With the camera back, a leftover retry would succeed and show up in the checks below.
    camera->reconnect();
    // Ten seconds cover three retry intervals of 3 s.
    mainQueue_.advance(10);
    EXPECT_FALSE(source->isRunning());
    std::lock_guard guard(camera->lock);
    EXPECT_FALSE(camera->streaming);
    // The one open is from the original start.
    EXPECT_EQ(camera->openCount, 1);
}

}  // namespace
}  // namespace qm
