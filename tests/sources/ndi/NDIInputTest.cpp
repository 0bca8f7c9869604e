/*
 * Sends made-up pictures and sound through a loopback runtime and checks what comes out of the
 * receiving side. A test sends as the camera, the receiver's own thread captures the data, and the
 * result appears as the source's latest frame or in the audio callback, so tests poll for it. The
 * runtime also records the settings it was given, can hold captures to freeze the receive thread,
 * and can refuse to initialise or to make objects. The last tests use those refusals to check that
 * no finder, receiver or sender is handed out.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>

#include "LogCapture.h"
#include "RecordingNdiRuntime.h"
#include "WaitUntil.h"
#include "audio/AudioTrackProcessor.h"
#include "sources/NDIFinder.h"
#include "sources/NDISender.h"
#include "sources/NDIVideoSource.h"

namespace qm {
namespace {

constexpr const char* kCamera = "STUDIO-MAC (Camera 2)";

// A BGRA picture of `width` × `height` with rows `stride` bytes apart; byte (x, y, c) holds
// x + y + c + seed, so a wrong row or column shows.
std::vector<std::uint8_t> pattern(int width, int height, int stride, int seed) {
    // Bytes between the end of a row and the stride stay 0xEE, so a copy that ignores the stride
    // picks them up. x below counts bytes, not pixels: with seed 1, row 0 begins 1, 2, 3, 4. Sums
    // past 255 wrap.
    std::vector<std::uint8_t> bytes(std::size_t(stride) * height, 0xEE);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * 4; ++x)
            bytes[std::size_t(y) * stride + x] = std::uint8_t(x + y + seed);
    }
    return bytes;
}

class NDIInputTest : public ::testing::Test {
  protected:
    NDIInputTest() : runtime_(std::make_shared<test::RecordingNdiRuntime>()), manager_(runtime_) {}

    // Made on first use and then shared by all sends of a test. The finder test relies on this to
    // create another sender first.
    ndi::SenderInstance camera() {
        if (!camera_) camera_ = runtime_->loopback.createSender({kCamera, {}, false, false});
        return camera_;
    }
    void sendPicture(int width, int height, int stride, int seed,
                     std::uint32_t fourCC = ndi::kFourCCBGRA) {
        auto bytes = pattern(width, height, stride, seed);
        ndi::VideoFrame frame;
        frame.width = width;
        frame.height = height;
        frame.fourCC = fourCC;
        // The frame only points into the local vector, so these bytes are valid just until
        // sendVideo returns.
        frame.data = bytes.data();
        frame.lineStride = stride;
        runtime_->loopback.sendVideo(camera(), frame);
    }
    // Writes planar floats: channel c starts at byte c * stride, and sample i holds (c + 1) * 0.1
    // + i * 0.0001, so channel 1 begins at 0.2. The loop's second condition keeps a stride that is
    // too short from writing past its channel. Other formats get the same bytes; only the label
    // differs.
    void sendAudio(std::uint32_t fourCC, int rate, int channels, int samples, int stride) {
        std::vector<std::uint8_t> bytes(std::size_t(stride) * channels);
        for (int c = 0; c < channels; ++c) {
            for (int i = 0; i < samples && (i + 1) * 4 <= stride; ++i) {
                const float value = float(c + 1) * 0.1f + float(i) * 0.0001f;
                std::memcpy(bytes.data() + std::size_t(c) * stride + std::size_t(i) * 4, &value, 4);
            }
        }
        runtime_->loopback.sendAudio(camera(),
                                     {rate, channels, samples, stride, fourCC, bytes.data()});
    }
    // Sends a picture and watches the slot until `source` publishes it (frames go one at a time).
    std::optional<Frame> sendAndWait(NDIVideoSource& source, int width, int height, int stride,
                                     int seed, std::uint32_t fourCC = ndi::kFourCCBGRA) {
        sendPicture(width, height, stride, seed, fourCC);
        // A picture is recognised by its width and the first byte of its last row: 64 × 36 with
        // seed 1 gives 36, with seed 2 it gives 37. Pictures of equal size sent in a row therefore
        // need different seeds, or the old one would end the wait.
        const bool arrived = test::waitUntil([&] {
            const auto frame = source.latestFrame();
            return frame && frame->pixelBuffer->width() == width &&
                   frame->pixelBuffer->row(height - 1)[0] == std::uint8_t(height - 1 + seed);
        });
        EXPECT_TRUE(arrived) << width << "×" << height << " seed " << seed;
        return source.latestFrame();
    }
    std::shared_ptr<NDIReceiver> receiver() {
        auto made = NDIReceiver::create(manager_, kCamera);
        EXPECT_TRUE(made);
        return std::shared_ptr<NDIReceiver>(std::move(made));
    }

    std::shared_ptr<test::RecordingNdiRuntime> runtime_;
    NDIManager manager_;
    ndi::SenderInstance camera_ = nullptr;
};

// ZEBRA is created first, so a finder that sorted by name would return the two in the other order
// and fail.
TEST_F(NDIInputTest, TheFinderListsSendersInTheRuntimesOrderWithItsSettings) {
    runtime_->loopback.createSender({"ZEBRA (Main)", {}, false, false});
    camera();
    auto finder = NDIFinder::create(manager_);
    ASSERT_TRUE(finder);
    EXPECT_EQ(finder->currentSourceNames(), (std::vector<std::string>{"ZEBRA (Main)", kCamera}));
    ASSERT_EQ(runtime_->finderSettings.size(), 1u);
    EXPECT_TRUE(runtime_->finderSettings[0].showLocalSources);
    EXPECT_FALSE(runtime_->finderSettings[0].groups);
    EXPECT_FALSE(runtime_->finderSettings[0].extraAddresses);
}

TEST_F(NDIInputTest, TheReceiverIsMadeWithThePartsSettings) {
    auto made = receiver();
    ASSERT_EQ(runtime_->receiverSettings.size(), 1u);
    const auto& settings = runtime_->receiverSettings[0];
    EXPECT_EQ(settings.sourceName, kCamera);
    EXPECT_FALSE(settings.urlAddress);
    EXPECT_EQ(settings.colorFormat, 0);
    EXPECT_EQ(settings.bandwidth, 100);
    EXPECT_FALSE(settings.allowVideoFields);
    EXPECT_FALSE(settings.receiverName);
}

TEST_F(NDIInputTest, TheSourcePublishesBgraPicturesAtTimeZeroAcrossSizeAndStrideChanges) {
    NDIVideoSource source("ndi:" + std::string(kCamera), "Camera 2", receiver());
    ASSERT_TRUE(source.start());
    const auto first = sendAndWait(source, 64, 36, 64 * 4, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->presentationTime, 0);
    // A pool serves one picture size: the second 64 × 36 picture reuses it, and the change to 32 ×
    // 18 makes another.
    EXPECT_EQ(source.receiver().poolsMade(), 1u);
    sendAndWait(source, 64, 36, 64 * 4, 2);
    EXPECT_EQ(source.receiver().poolsMade(), 1u);

    // Each row takes 176 bytes, of which 128 are picture. Rows are compared one by one over those
    // 128, since the published buffer may have a stride of its own.
    const auto smaller = sendAndWait(source, 32, 18, 32 * 4 + 48, 3);  // a padded stride
    ASSERT_TRUE(smaller);
    EXPECT_EQ(source.receiver().poolsMade(), 2u);
    const auto expected = pattern(32, 18, 32 * 4 + 48, 3);
    for (int y = 0; y < 18; ++y) {
        SCOPED_TRACE(y);
        ASSERT_EQ(
            std::memcmp(smaller->pixelBuffer->row(y), expected.data() + y * (32 * 4 + 48), 32 * 4),
            0);
    }
    source.stop();
}

// BGRX pictures have no alpha: they are flagged opaque, their fourth bytes set whatever was sent.
// BGRA pictures keep their alpha and may be transparent.
TEST_F(NDIInputTest, BgrxPicturesAreOpaqueAndBgraOnesKeepTheirAlpha) {
    NDIVideoSource source("ndi:" + std::string(kCamera), "Camera 2", receiver());
    ASSERT_TRUE(source.start());
    // Going to BGRA and back at one size shows that the opaque flag follows each picture and is
    // not left over from the one before.
    for (const std::uint32_t fourCC : {ndi::kFourCCBGRX, ndi::kFourCCBGRA, ndi::kFourCCBGRX}) {
        const bool bgrx = fourCC == ndi::kFourCCBGRX;
        const int seed = bgrx ? 5 : 6;
        SCOPED_TRACE(bgrx ? "BGRX" : "BGRA");
        const auto frame = sendAndWait(source, 16, 8, 16 * 4, seed, fourCC);
        ASSERT_TRUE(frame);
        const PixelBuffer& picture = *frame->pixelBuffer;
        EXPECT_EQ(bgrx, picture.opaque());
        const auto sent = pattern(16, 8, 16 * 4, seed);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16 * 4; ++x) {
                const bool alpha = x % 4 == 3;
                // In row 0 the fourth byte is sent as 8 for BGRX (seed 5) and must come out as
                // 255; for BGRA (seed 6) it is sent as 9 and stays 9.
                ASSERT_EQ(bgrx && alpha ? 0xFF : sent[std::size_t(y) * 16 * 4 + x],
                          picture.row(y)[x])
                    << "byte " << x << " of row " << y;
            }
        }
    }
    source.stop();
}

TEST_F(NDIInputTest, OnlyPlanarFloatAudioBecomesPcmWithTheSendersFormat) {
    auto made = receiver();
    std::mutex lock;
    std::vector<PcmBufferRef> blocks;
    made->setOnAudio([&](PcmBufferRef block) {
        std::lock_guard guard(lock);
        blocks.push_back(std::move(block));
    });
    made->start();
    sendAudio(ndi::fourCC('s', 'o', 'w', 't'), 48000, 2, 512, 512 * 4);  // 16-bit interleaved
    // 1760 bytes cannot hold 441 floats, which need 1764. Both unusable blocks go out before the
    // good ones, so one that was let through would upset the count or the checks on blocks[0].
    sendAudio(ndi::kFourCCPlanarFloat, 44100, 1, 441, 441 * 4 - 4);      // a stride too short
    sendAudio(ndi::kFourCCPlanarFloat, 44100, 1, 441, 441 * 4);
    sendAudio(ndi::kFourCCPlanarFloat, 44100, 2, 441, 441 * 4 + 64);
    ASSERT_TRUE(test::waitUntil([&] {
        std::lock_guard guard(lock);
        return blocks.size() == 2;
    }));
    made->stop();
    std::lock_guard guard(lock);
    EXPECT_EQ(blocks[0]->format(), (AudioFormat{44100, 1, SampleType::float32, false}));
    EXPECT_EQ(blocks[0]->frameLength(), 441u);
    EXPECT_FLOAT_EQ(blocks[0]->floatChannel(0)[440], 0.1f + 440 * 0.0001f);
    EXPECT_EQ(blocks[1]->format().channelCount, 2);
    // Channel 1 begins at byte 1828, after 64 bytes of padding. Reading it at 1764 would give 0
    // rather than 0.2, so this proves that the stride is used.
    EXPECT_FLOAT_EQ(blocks[1]->floatChannel(1)[0], 0.2f);
}

TEST_F(NDIInputTest, PushedAudioReachesItsMixerChannelInTheCommonFormat) {
    ManualHostClock clock;
    AudioTrackProcessor channel("ndiaudio:" + std::string(kCamera), "Camera 2 (NDI)", clock);
    std::mutex lock;
    std::vector<PcmBuffer> mixed;
    channel.setRecordTap([&](const PcmBuffer& block, double) {
        std::lock_guard guard(lock);
        mixed.push_back(block);
    });
    auto made = receiver();
    made->setOnAudio([&](PcmBufferRef block) { channel.ingestPCMBuffer(*block); });
    made->start();
    std::size_t frames = 0;
    for (int i = 0; i < 4; ++i) {
        sendAudio(ndi::kFourCCPlanarFloat, 44100, 1, 441, 441 * 4);
        // 441 samples at 44.1 kHz last 10 ms, or 480 frames at 48 kHz. The converter holds some
        // back, so after block i only i * 480 frames are awaited; the first round does not wait at
        // all.
        ASSERT_TRUE(test::waitUntil([&] {
            std::lock_guard guard(lock);
            frames = 0;
            for (const auto& block : mixed) frames += block.frameLength();
            return frames >= std::size_t(i) * 480;
        }));
    }
    made->stop();
    std::lock_guard guard(lock);
    ASSERT_FALSE(mixed.empty());
    EXPECT_EQ(mixed[0].format(), AudioFormat::common());
    EXPECT_NEAR(double(frames), 4 * 480,
                480);  // 10 ms blocks at 48 kHz, less the converter's delay
    const auto& last = mixed.back();
    // The middle of the last block lies away from the converter's start. The samples sent run from
    // 0.1 to 0.144, so more than 0.05 means that real signal came through and not silence.
    const std::uint32_t middle = last.frameLength() / 2;
    EXPECT_NEAR(last.floatChannel(0)[middle], last.floatChannel(1)[middle], 1e-6);  // mono on both
    EXPECT_GT(last.floatChannel(0)[middle], 0.05f);
}

TEST_F(NDIInputTest, ParkAndStopNeverWaitForTheReceiveThreadAndStartReceivesAgain) {
    NDIVideoSource source("ndi:cam", "Camera 2", receiver());
    runtime_->holdCaptures(true);  // the loop sits in a capture that outlasts the test's waits
    ASSERT_TRUE(source.start());
    ASSERT_TRUE(runtime_->waitForCaptures(1, std::chrono::seconds(5)));
    auto parked = std::async(std::launch::async, [&] { source.park(); });
    const bool returned = parked.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    // If parking is stuck, the capture is released so that the wait below can end and the test
    // fails instead of hanging.
    if (!returned) runtime_->holdCaptures(false);
    parked.wait();
    ASSERT_TRUE(returned) << "parking waited for the receive thread";
    EXPECT_FALSE(source.isRunning());
    EXPECT_EQ(runtime_->loopback.receiverCount(), 1u);  // the loop has not seen the stop yet

    // Back on air before the loop noticed: the same loop and instance go on.
    source.unpark();
    runtime_->holdCaptures(false);
    sendPicture(16, 8, 64, 5);
    EXPECT_TRUE(test::waitUntil([&] { return source.latestFrame().has_value(); }));
    // Still one set of settings: unparking in time did not connect a second receiver.
    EXPECT_EQ(runtime_->receiverSettings.size(), 1u);

    // Stopped while nothing is sent: the loop ends within its capture timeout and releases its
    // instance; the next start connects again.
    source.stop();
    EXPECT_TRUE(test::waitUntil([&] { return runtime_->loopback.receiverCount() == 0; },
                                std::chrono::seconds(3)));
    EXPECT_FALSE(source.receiver().isRunning());
    ASSERT_TRUE(source.start());
    // Checked without polling, so the new instance must exist by the time start() returns.
    EXPECT_EQ(runtime_->loopback.receiverCount(), 1u);
    ASSERT_EQ(runtime_->receiverSettings.size(), 2u);
    EXPECT_EQ(runtime_->receiverSettings[1].sourceName, kCamera);
    sendPicture(16, 8, 64, 6);
    // The frame from before the stop may still be there with 5 as its first byte; 6 can only come
    // from the picture just sent.
    EXPECT_TRUE(test::waitUntil(
        [&] { return source.latestFrame() && source.latestFrame()->pixelBuffer->row(0)[0] == 6; }));
    source.stop();
}

TEST(NDIUnavailableTest, NothingIsMadeAndTheFailureIsLoggedOnce) {
    test::LogCapture log;
    auto runtime = std::make_shared<test::RecordingNdiRuntime>();
    runtime->failInitialize = true;
    NDIManager manager(runtime);
    // The manager is asked four times in all, directly and through the three create functions, yet
    // the failure may be logged just once.
    EXPECT_FALSE(manager.available());
    EXPECT_FALSE(NDIFinder::create(manager));
    EXPECT_FALSE(NDIReceiver::create(manager, kCamera));
    EXPECT_FALSE(NDISender::create(manager, "Quillmarrow Program"));
    EXPECT_TRUE(runtime->finderSettings.empty());
    const auto lines = test::LogCapture::lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "NDIlib_initialize failed (unsupported CPU?)"),
              1);

    NDIManager missing(nullptr);  // no runtime library installed
    EXPECT_FALSE(missing.available());
    EXPECT_FALSE(NDIFinder::create(missing));
}

// Here initialising succeeds and available() is true, but the runtime will not make the instances.
// The create functions must then return null, so callers have to check their result even when the
// manager is available.
TEST(NDIRefusalTest, ARuntimeThatRefusesGivesNoObject) {
    auto runtime = std::make_shared<test::RecordingNdiRuntime>();
    runtime->failFinder = runtime->failReceiver = runtime->failSender = true;
    NDIManager manager(runtime);
    EXPECT_TRUE(manager.available());
    EXPECT_FALSE(NDIFinder::create(manager));
    EXPECT_FALSE(NDIReceiver::create(manager, kCamera));
    EXPECT_FALSE(NDISender::create(manager, "Quillmarrow Program"));
}

}  // namespace
}  // namespace qm
