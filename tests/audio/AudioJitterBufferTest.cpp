/*
 * Writes constant-valued blocks into an AudioLiveFeed's ring and renders them back on the same
 * thread, so fill levels are exact and expected samples follow from the ramps alone. The order of
 * writes and reads decides the state: the ring gives silence until it holds 3072 frames, then
 * plays until a read finds too little. The counters for trims, underruns and overflows are read
 * beside the samples to show which path a block took.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AudioTestSignals.h"
#include "audio/AudioLiveFeed.h"

namespace qm {
namespace {

auto constant(float value) {
    return [value](std::uint64_t) { return value; };
}

class AudioJitterBufferTest : public ::testing::Test {
  protected:
    void writeFrames(std::uint32_t frames, float value = 0.5f) {
        feed_.ring().write(test::makeBlock(frames, constant(value)));
    }
    bool read(std::int64_t frames) {
        // Prefilled with -1, so a frame that render leaves untouched cannot pass for silence.
        left_.assign(static_cast<std::size_t>(frames), -1.0f);
        right_.assign(static_cast<std::size_t>(frames), -1.0f);
        return feed_.render(left_.data(), right_.data(), frames);
    }
    AudioLiveFeed feed_;
    std::vector<float> left_, right_;
};

TEST_F(AudioJitterBufferTest, WaitsForTheTargetFillThenFadesIn) {
    writeFrames(2000);
    EXPECT_FALSE(read(512));
    EXPECT_EQ(left_[0], 0.0f);
    EXPECT_EQ(right_[511], 0.0f);
    // 2000 + 1072 reaches 3072 exactly. Frame i of the fade-in is scaled by i / 240, so frame 240
    // is the first at full level.
    writeFrames(1072);
    EXPECT_TRUE(read(512));
    EXPECT_EQ(left_[0], 0.0f);
    EXPECT_FLOAT_EQ(left_[239], 0.5f * 239 / 240);
    EXPECT_FLOAT_EQ(left_[240], 0.5f);
    EXPECT_EQ(feed_.ring().fill(), 3072 - 512);
}

TEST_F(AudioJitterBufferTest, TrimsTheOldestAudioAboveTheHighWaterMark) {
    read(512);  // while buffering: settles the gain ramp at 1
    // The two blocks make 20000 frames; trimming to the newest 3072 drops 16928 of them, and that
    // counts as one trim.
    feed_.ring().write(test::makeBlock(17000, constant(0.1f)));
    feed_.ring().write(test::makeBlock(3000, constant(0.9f)));
    EXPECT_TRUE(read(512));
    EXPECT_EQ(feed_.ring().trims(), 1);
    EXPECT_EQ(feed_.ring().fill(), 3072 - 512);
    // 72 frames of the old block remain before the new one, under the new fade-in.
    EXPECT_EQ(left_[0], 0.0f);
    EXPECT_FLOAT_EQ(left_[71], 0.1f * 71 / 240);
    EXPECT_FLOAT_EQ(left_[300], 0.9f);
}

TEST_F(AudioJitterBufferTest, UnderrunFadesOutAndReturnsToBuffering) {
    writeFrames(3072);
    // The fade-out is squeezed into the 100 frames that remain: frame i is scaled by (99 - i) /
    // 100.
    ASSERT_TRUE(read(2972));
    EXPECT_TRUE(read(512));  // 100 frames left
    EXPECT_EQ(feed_.ring().underruns(), 1);
    EXPECT_EQ(left_[99], 0.0f);
    EXPECT_FLOAT_EQ(left_[0], 0.5f * 99 / 100);
    EXPECT_EQ(left_[100], 0.0f);
    EXPECT_EQ(right_[511], 0.0f);
    writeFrames(3000);
    EXPECT_FALSE(read(512));  // buffering again until 3072 frames
    writeFrames(100);
    EXPECT_TRUE(read(512));
}

TEST_F(AudioJitterBufferTest, EmptyReadWhilePlayingIsSilentAndCounted) {
    writeFrames(3072);
    // Draining the ring to zero is no underrun yet; the next read is.
    ASSERT_TRUE(read(3072));
    EXPECT_FALSE(read(256));
    EXPECT_EQ(feed_.ring().underruns(), 1);
    EXPECT_EQ(left_[0], 0.0f);
}

TEST_F(AudioJitterBufferTest, OverflowDropsTheWholeBlockAndOversizedBlocksUncounted) {
    writeFrames(30000);
    writeFrames(3000);
    EXPECT_EQ(feed_.ring().overflows(), 1);
    EXPECT_EQ(feed_.ring().fill(), 30000);
    AudioLiveFeed fresh;
    fresh.ring().write(test::makeBlock(40000, constant(0.5f)));
    EXPECT_EQ(fresh.ring().overflows(), 0);
    EXPECT_EQ(fresh.ring().fill(), 0);
}

TEST_F(AudioJitterBufferTest, MonoBlocksPlayOnBothSides) {
    const AudioFormat mono{48000, 1, SampleType::float32, false};
    read(512);
    feed_.ring().write(test::makeBlock(4000, constant(0.25f), 0, mono));
    ASSERT_TRUE(read(512));
    EXPECT_FLOAT_EQ(left_[400], 0.25f);
    EXPECT_FLOAT_EQ(right_[400], 0.25f);
}

TEST_F(AudioJitterBufferTest, ResetEmptiesTheRingAndClearsTheCounters) {
    writeFrames(30000);
    writeFrames(3000);
    feed_.ring().reset();
    EXPECT_EQ(feed_.ring().overflows(), 0);
    EXPECT_EQ(feed_.ring().fill(), 0);
    // 3000 frames would play on a ring still in its playing state; silence shows that reset went
    // back to buffering.
    writeFrames(3000);
    EXPECT_FALSE(read(512));
}

TEST_F(AudioJitterBufferTest, GainChangeRampsAcrossOneBlock) {
    writeFrames(8000, 1.0f);
    ASSERT_TRUE(read(512));  // fade-in; last gain 1
    feed_.setGain(0.0f);
    ASSERT_TRUE(read(512));
    EXPECT_FLOAT_EQ(left_[0], 1.0f);
    EXPECT_FLOAT_EQ(left_[511], 1.0f / 512);
    ASSERT_TRUE(read(512));
    EXPECT_EQ(left_[0], 0.0f);
    EXPECT_EQ(left_[511], 0.0f);
}

}  // namespace
}  // namespace qm
