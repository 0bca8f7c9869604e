/*
 * Drives the NDI output path from pictures and audio blocks through NDISender into a recording
 * runtime, then checks what reached that runtime. Sends are queued, so the records are read only
 * after teardown, or after the holder's sender is set to null, has let the queue finish. The
 * fixture gives each test its own runtime, manager and sender. The last two tests go through
 * NDISenderHolder, which is how a reader picks up the current sender and loses it when output is
 * switched off.
 */
#include <gtest/gtest.h>

#include "RecordingNdiRuntime.h"
#include "audio/ProgramAudioSinks.h"
#include "sources/NDISender.h"

namespace qm {
namespace {

// A solid opaque grey picture. All colour bytes equal `value`, so the first byte the runtime
// records tells which picture was sent.
PixelBufferRef picture(int width, int height, std::uint8_t value) {
    auto buffer = PixelBuffer::create(width, height);
    buffer->fill(value, value, value, 0xFF);
    return buffer;
}

// Channel 0 holds `firstSample` throughout and channel 1 holds one more, which keeps the two
// channels apart. The block has room for 1024 frames, so `frames` must not exceed that; 0 gives an
// empty block.
PcmBuffer stereoBlock(std::uint32_t frames, float firstSample) {
    PcmBuffer block(AudioFormat::common(), 1024);
    block.setFrameLength(frames);
    for (int c = 0; c < 2; ++c) {
        for (std::uint32_t i = 0; i < frames; ++i)
            block.floatChannel(c)[i] = firstSample + float(c);
    }
    return block;
}

class NDIOutputTest : public ::testing::Test {
  protected:
    // Members are built in the order they are declared below, not the order written here: the
    // manager needs the runtime and the sender needs the manager.
    NDIOutputTest()
        : runtime_(std::make_shared<test::RecordingNdiRuntime>()),
          manager_(runtime_),
          sender_(NDISender::create(manager_, "Quillmarrow Program")) {}

    std::shared_ptr<test::RecordingNdiRuntime> runtime_;
    NDIManager manager_;
    std::shared_ptr<NDISender> sender_;
};

TEST_F(NDIOutputTest, TheSenderIsMadeWithThePartsSettings) {
    ASSERT_TRUE(sender_);
    ASSERT_EQ(runtime_->senderSettings.size(), 1u);
    EXPECT_EQ(runtime_->senderSettings[0].name, "Quillmarrow Program");
    EXPECT_FALSE(runtime_->senderSettings[0].groups);
    EXPECT_FALSE(runtime_->senderSettings[0].clockVideo);
    EXPECT_FALSE(runtime_->senderSettings[0].clockAudio);
}

TEST_F(NDIOutputTest, FramesAreCappedNearSixtyPerSecond) {
    struct Case {
        const char* name;
        std::vector<double> times;
        std::size_t sent;
    };
    std::vector<double> at120, at60;
    // 120 times spaced 1/120 s, about 8.3 ms, are too close for the cap, so every second one
    // passes and 60 remain. At 1/60 s all must pass, although rounding can make a step slightly
    // shorter than 1/60, so the limit needs some slack.
    for (int i = 0; i < 120; ++i) at120.push_back(10.0 + i / 120.0);
    for (int i = 0; i < 60; ++i) at60.push_back(10.0 + i / 60.0);
    const Case cases[] = {
        {"120 per second: every second one", at120, 60},
        {"60 per second: all", at60, 60},
        {"the first frame is always sent", {0.0}, 1},
        {"a time before the last accepted one is dropped", {5.0, 4.0, 5.0158, 5.0159}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own sender because the last accepted time is carried from frame to
        // frame. In the last case 5.0 is accepted and 4.0 dropped, and the total of 2 means that
        // just one of 5.0158 and 5.0159 gets through.
        auto runtime = std::make_shared<test::RecordingNdiRuntime>();
        NDIManager manager(runtime);
        auto sender = NDISender::create(manager, "Quillmarrow Program");
        const auto frame = picture(64, 36, 7);
        for (double time : c.times) sender->sendVideo(frame, time);
        sender->teardown();  // after the queued sends
        EXPECT_EQ(runtime->sentVideo().size(), c.sent);
    }
}

TEST_F(NDIOutputTest, VideoFramesCarryTheProgramLayoutAndReuseOneBuffer) {
    // The times lie 0.1 s apart, so the rate cap drops none of the three pictures.
    sender_->sendVideo(picture(1920, 1080, 1), 1.0);
    sender_->sendVideo(picture(1920, 1080, 2), 1.1);
    // The count is read before teardown, so a buffer has to be allocated by the time sendVideo
    // returns. The second picture of the same size adds none; the larger one below needs a second.
    EXPECT_EQ(sender_->videoBufferAllocations(), 1u);
    sender_->sendVideo(picture(3840, 2160, 3), 1.2);
    EXPECT_EQ(sender_->videoBufferAllocations(), 2u);
    sender_->teardown();
    const auto sent = runtime_->sentVideo();
    ASSERT_EQ(sent.size(), 3u);
    const auto& big = sent[2].fields;
    EXPECT_EQ(big.width, 3840);
    EXPECT_EQ(big.height, 2160);
    EXPECT_EQ(big.fourCC, ndi::kFourCCBGRA);
    // 60000 over 1000 declares 60 frames per second, whatever the actual spacing of the sends.
    EXPECT_EQ(big.frameRateNumerator, 60000);
    EXPECT_EQ(big.frameRateDenominator, 1000);
    EXPECT_EQ(big.pictureAspectRatio, 0);
    EXPECT_EQ(big.frameFormat, ndi::kFrameFormatProgressive);
    EXPECT_EQ(big.timecode, 0);
    // The stride is taken from a new buffer of the same size, so the check also holds if rows are
    // padded beyond width times four.
    EXPECT_EQ(big.lineStride, int(picture(3840, 2160, 0)->bytesPerRow()));
    EXPECT_EQ(big.metadata, nullptr);
    EXPECT_EQ(big.timestamp, 0);
    // The first send still shows 1 although the second picture went through the same buffer, so
    // the reuse did not overwrite a frame before it was sent.
    EXPECT_EQ(sent[0].firstByte, 1);
    EXPECT_EQ(sent[2].firstByte, 3);
}

TEST_F(NDIOutputTest, AReceiverOfTheProgramSeesProgressiveFrames) {
    auto& network = runtime_->loopback;
    const auto receiver = network.createReceiver({"Quillmarrow Program", {}, 0, 100, false, {}});
    sender_->sendVideo(picture(64, 36, 5), 1.0);
    sender_->teardown();
    ndi::VideoFrame video;
    ndi::AudioFrame audio;
    ASSERT_EQ(network.capture(receiver, video, audio, 1000), ndi::CaptureResult::video);
    EXPECT_EQ(video.frameFormat, ndi::kFrameFormatProgressive);
    EXPECT_EQ(video.data[0], 5);
    // The captured frame goes back to the receiver it came from, before that receiver is
    // destroyed.
    network.freeVideo(receiver, video);
    network.destroyReceiver(receiver);
}

TEST_F(NDIOutputTest, AudioBlocksBecomePlanarFramesAndEmptyOnesAreIgnored) {
    sender_->sendAudio(stereoBlock(0, 0));
    sender_->sendAudio(stereoBlock(1024, 0.25f));
    sender_->teardown();
    const auto sent = runtime_->sentAudio();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fields.sampleRate, 48000);
    EXPECT_EQ(sent[0].fields.channelCount, 2);
    EXPECT_EQ(sent[0].fields.sampleCount, 1024);
    // The stride is in bytes: 1024 samples of 4 bytes each make 4096 from one channel's start to
    // the next.
    EXPECT_EQ(sent[0].fields.channelStride, 4096);
    EXPECT_FLOAT_EQ(sent[0].firstSample, 0.25f);
}

TEST_F(NDIOutputTest, SwitchingOffLetsQueuedSendsFinishAndTheOldSenderGoesQuiet) {
    NDISenderHolder holder;
    holder.setSender(sender_);
    const auto frame = picture(1280, 720, 9);
    for (int i = 0; i < 20; ++i) {
        holder.sender()->sendVideo(frame, i / 30.0);
        holder.sender()->sendAudio(stereoBlock(1024, float(i)));
    }
    // Clearing the holder has to wait for the queue, because the counts are read right after it.
    // All 20 frames are expected since 1/30 s steps are slower than the cap.
    holder.setSender(nullptr);
    EXPECT_FALSE(holder.sender());
    EXPECT_EQ(runtime_->sentVideo().size(), 20u);
    EXPECT_EQ(runtime_->sentAudio().size(), 20u);

    // Time 100.0 is far beyond the last accepted one, so the rate cap cannot be the reason this
    // frame is missing.
    sender_->sendVideo(frame, 100.0);  // a reader that took the reference before the swap
    sender_->sendAudio(stereoBlock(1024, 1));
    sender_->teardown();
    EXPECT_EQ(runtime_->sentVideo().size(), 20u);
    EXPECT_EQ(runtime_->sendsAfterDestroy(), 0);
}

TEST_F(NDIOutputTest, TheMixersNdiSinkHandsEveryBlockToTheHoldersSenderInOrder) {
    NDISenderHolder holder;
    holder.setSender(sender_);
    ProgramAudioSinks sinks;
    // The sink looks up the sender for each block, so it goes quiet once the holder is cleared. It
    // refers to `holder`, which is declared before `sinks` and therefore outlives it.
    sinks.setNdiAudioSink([&holder](const PcmBuffer& block, double) {
        if (const auto sender = holder.sender()) sender->sendAudio(block);
    });
    PcmBuffer block = stereoBlock(1024, 0);
    for (int i = 0; i < 200; ++i) {
        // The samples have to be copied before deliver returns: block 5 must still read 5 when its
        // queued send runs, even if later rounds have already overwritten the buffer.
        block.floatChannel(0)[0] = float(i);  // the tap reuses its buffer
        sinks.deliver(block, i * 1024 / 48000.0);
    }
    holder.setSender(nullptr);
    const auto sent = runtime_->sentAudio();
    ASSERT_EQ(sent.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(sent[std::size_t(i)].firstSample, float(i));
}

}  // namespace
}  // namespace qm
