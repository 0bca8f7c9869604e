/*
 * Exercises the in-process runtime, where frames sent by a sender reach the receivers created for
 * its source name. One test fills a receiver's queue beyond its limit and drains it without
 * waiting, then checks that destroyed senders and receivers disappear. The other measures how
 * capture blocks, first with nothing to deliver and then with audio sent from a second thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/ndi/LoopbackNdiRuntime.h"

namespace qm::ndi {
namespace {

// The frame points at the caller's pixels, which must hold at least width * 4 bytes.
VideoFrame tinyFrame(std::uint8_t* pixels, int width) {
    VideoFrame frame;
    frame.width = width;
    frame.height = 1;
    frame.fourCC = kFourCCBGRA;
    frame.data = pixels;
    frame.lineStride = width * 4;
    return frame;
}

TEST(LoopbackNdiRuntimeTest, ReceiversGetOnlyTheirSourceAndKeepTheNewestFrames) {
    LoopbackNdiRuntime runtime;
    const auto camera = runtime.createSender({"CAM (1)", {}, false, false});
    const auto other = runtime.createSender({"CAM (2)", {}, false, false});
    const auto receiver = runtime.createReceiver({"CAM (1)", {}, 0, 100, false, {}});
    std::uint8_t pixels[6 * 4] = {};
    // The width serves as a sequence number, telling which frames survived the queue.
    for (int width = 1; width <= 6; ++width) runtime.sendVideo(camera, tinyFrame(pixels, width));
    runtime.sendVideo(other, tinyFrame(pixels, 4));

    std::vector<int> widths;
    VideoFrame video;
    AudioFrame audio;
    // A timeout of 0 makes capture return at once, so the loop ends when the queue is empty.
    while (runtime.capture(receiver, video, audio, 0) == CaptureResult::video) {
        widths.push_back(video.width);
        runtime.freeVideo(receiver, video);
    }
    // The queue holds four: the two oldest gave way, and the other source sent nothing here.
    EXPECT_EQ(widths, (std::vector<int>{3, 4, 5, 6}));

    runtime.destroySender(other);
    const auto finder = runtime.createFinder({});
    EXPECT_EQ(runtime.currentSources(finder), std::vector<std::string>{"CAM (1)"});
    runtime.destroyFinder(finder);
    runtime.destroyReceiver(receiver);
    EXPECT_EQ(runtime.receiverCount(), 0u);
}

TEST(LoopbackNdiRuntimeTest, CaptureWaitsUpToItsTimeoutAndWakesForAFrame) {
    LoopbackNdiRuntime runtime;
    const auto camera = runtime.createSender({"CAM", {}, false, false});
    const auto receiver = runtime.createReceiver({"CAM", {}, 0, 100, false, {}});
    VideoFrame video;
    AudioFrame audio;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runtime.capture(receiver, video, audio, 50), CaptureResult::nothing);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));

    std::vector<float> samples(8, 0.5f);
    // The 20 ms pause lets capture start waiting first. Finishing in under 4 s of the allowed 5 s
    // then shows that the frame woke it, not the timeout.
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        runtime.sendAudio(camera, {48000, 2, 4, 16, kFourCCPlanarFloat,
                                   reinterpret_cast<std::uint8_t*>(samples.data())});
    });
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(runtime.capture(receiver, video, audio, 5000), CaptureResult::audio);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    // The checks before this are EXPECT, not ASSERT: an early return would destroy a joinable
    // thread, which terminates the process.
    later.join();
    EXPECT_EQ(audio.sampleCount, 4);
    EXPECT_EQ(reinterpret_cast<const float*>(audio.data)[7], 0.5f);  // a copy of both channels
    runtime.freeAudio(receiver, audio);
    runtime.destroyReceiver(receiver);
}

}  // namespace
}  // namespace qm::ndi
