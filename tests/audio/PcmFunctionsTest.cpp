/*
 * Checks the plain sample functions of the audio code: the level meter, gain with fades,
 * conversion between formats, and the audio log. Buffers are filled with constants or sines whose
 * result can be worked out by hand, then read back sample by sample. The conversion test sends
 * many blocks through one converter, since the resampler carries its state from block to block.
 */
#include <gtest/gtest.h>

#include "AudioTestSignals.h"
#include "TempDir.h"
#include "audio/AudioLog.h"
#include "audio/PcmConverter.h"
#include "audio/PcmFunctions.h"
#include "base/AppPaths.h"

namespace qm {
namespace {

TEST(PcmBufferLevelTest, MeasuresChannelZeroOnly) {
    struct Case {
        const char* name;
        float left, right;
        std::uint32_t frames;
        float expected;
    };
    // The expected values fit twice the level of the left channel, capped at 1: 0.25 gives 0.5,
    // and 0.6 would give 1.2 but reads 1.
    const Case cases[] = {
        {"empty", 0.5f, 0.5f, 0, 0.0f},
        {"silent left, loud right", 0.0f, 1.0f, 256, 0.0f},
        {"constant 0.25", 0.25f, 0.0f, 256, 0.5f},
        {"constant 0.6 is capped", 0.6f, 0.0f, 256, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PcmBuffer buffer(AudioFormat::common(), 256);
        buffer.setFrameLength(c.frames);
        // Fills the full capacity even when the frame length is 0, so the empty case shows that
        // samples beyond the frame length do not count.
        std::fill_n(buffer.floatChannel(0), 256, c.left);
        std::fill_n(buffer.floatChannel(1), 256, c.right);
        EXPECT_NEAR(pcmBufferLevel(buffer), c.expected, 1e-6);
    }
    // Integer samples are not measured: the level is 0 whatever the buffer holds.
    PcmBuffer integers({48000, 2, SampleType::int16, true}, 64);
    integers.setFrameLength(64);
    EXPECT_EQ(pcmBufferLevel(integers), 0.0f);
}

TEST(ApplyGainAndFadesTest, FadesInAndOutAndClampsToTheBuffer) {
    auto ones = [](std::uint64_t) { return 1.0f; };
    PcmBuffer plain = test::makeBlock(1000, ones);
    applyGainAndFades(plain, 0.5f, 0, 0);
    EXPECT_FLOAT_EQ(plain.floatChannel(1)[999], 0.5f);

    PcmBuffer faded = test::makeBlock(48000, ones);
    // A fade of 0.5 s is 24000 frames at 48 kHz. Frame 12000 is half-way, so the gain of 0.8 gives
    // 0.4 there, and from frame 24000 on the full 0.8 applies.
    applyGainAndFades(faded, 0.8f, 0.5, 0);
    EXPECT_EQ(faded.floatChannel(0)[0], 0.0f);
    EXPECT_FLOAT_EQ(faded.floatChannel(0)[12000], 0.4f);
    EXPECT_FLOAT_EQ(faded.floatChannel(1)[24000], 0.8f);

    PcmBuffer longFade = test::makeBlock(48000, ones);
    // The fade-in of 2 s is longer than the buffer of 1 s and is shortened to fit, so frame 24000
    // is at 0.5; an uncut ramp would be at 0.25. The fade-out covers the last 12000 frames, and
    // its last step is about 1/12000, or 0.00008, just under the limit below.
    applyGainAndFades(longFade, 1.0f, 2.0, 0.25);
    EXPECT_FLOAT_EQ(longFade.floatChannel(0)[24000], 0.5f);
    EXPECT_GT(longFade.floatChannel(0)[47999], 0.0f);  // fade-out ends at gain / fo, not 0
    EXPECT_LT(longFade.floatChannel(0)[47999], 1e-4f);

    PcmBuffer negative = test::makeBlock(100, ones);
    // Negative fade times act as no fade, so the first sample keeps its full value.
    applyGainAndFades(negative, 1.0f, -1.0, -1.0);
    EXPECT_EQ(negative.floatChannel(0)[0], 1.0f);
}

TEST(PcmConverterTest, Mono44kBecomesStereo48kAtUnityGain) {
    const AudioFormat mono{44100, 1, SampleType::float32, false};
    auto converter = PcmConverter::make(mono, AudioFormat::common());
    ASSERT_TRUE(converter);
    std::uint64_t inFrames = 0, outFrames = 0;
    std::vector<float> left, right;
    for (int block = 0; block < 20; ++block) {
        // The running frame count is the sine's start, so the tone has no jump at block edges that
        // would upset the level measured below.
        PcmBuffer in = test::makeBlock(1024, test::sine(1000, 0.5, 44100), inFrames, mono);
        inFrames += 1024;
        auto out = convertPCMBuffer(in, *converter);
        ASSERT_TRUE(out);
        // The rate ratio turns 1024 frames into about 1114.6, so the capacity leaves ample room.
        // Only frameLength says how many frames are valid.
        EXPECT_EQ(out->frameCapacity(), 2138u);
        EXPECT_EQ(out->format(), AudioFormat::common());
        outFrames += out->frameLength();
        left.insert(left.end(), out->floatChannel(0), out->floatChannel(0) + out->frameLength());
        right.insert(right.end(), out->floatChannel(1), out->floatChannel(1) + out->frameLength());
    }
    // The resampler runs continuously: the output length follows the rate ratio.
    EXPECT_NEAR(double(outFrames), inFrames * 48000.0 / 44100.0, 64);
    // Measures the second half only, away from the resampler's start. A sine of amplitude 0.5 has
    // an RMS of about 0.354.
    const std::size_t settled = left.size() / 2;
    const double level = test::rms(left.data() + settled, left.size() - settled);
    EXPECT_NEAR(level, 0.5 / std::sqrt(2.0), 0.01);
    // Exact equality holds because both output channels carry the same mono signal.
    EXPECT_EQ(left, right);
    // A block in another format than the converter's is refused.
    PcmBuffer stereo = test::makeBlock(64, test::sine(1000, 0.5));
    EXPECT_FALSE(converter->convert(stereo));
}

TEST(PcmConverterTest, InterleavedIntegersConvertAndUnusableFormatsAreRefused) {
    const AudioFormat s16{48000, 2, SampleType::int16, true};
    auto converter = PcmConverter::make(s16, AudioFormat::common());
    ASSERT_TRUE(converter);
    // 480 stereo frames of 16384, which is half of 32768 and so becomes 0.5. At two bytes a sample
    // that is 1920 bytes, or 4 for each frame.
    std::vector<std::int16_t> samples(2 * 480, 16384);
    auto block = pcmBufferFromBytes(s16, samples.data(), samples.size() * 2);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->frameLength(), 480u);
    auto out = converter->convert(*block);
    ASSERT_TRUE(out);
    // Must stop the test when it fails: with no frames, the index of the last one below would wrap
    // round.
    ASSERT_GT(out->frameLength(), 100u);
    EXPECT_NEAR(out->floatChannel(1)[out->frameLength() - 1], 0.5f, 1e-3);

    EXPECT_FALSE(PcmConverter::make({0, 2, SampleType::float32, false}, AudioFormat::common()));
    EXPECT_FALSE(PcmConverter::make({48000, 0, SampleType::float32, false}, AudioFormat::common()));
    EXPECT_FALSE(pcmBufferFromBytes(s16, samples.data(), 0));
}

TEST(AudioLogTest, AppendsLinesInOrderAndCreatesTheFolder) {
    test::ScopedDataDir dataDir;
    // The folder must be missing at this point, or the test could not show that the first audioLog
    // call creates it.
    ASSERT_FALSE(std::filesystem::exists(applicationSupportDirectory()));
    audioLog("first line");
    audioLog("second line");
    const std::string text = test::readFile(applicationSupportFile("audio.log"));
    // The leading space and the newline in the search text show that something precedes each
    // message on its line and that the message ends the line.
    const auto first = text.find(" first line\n");
    const auto second = text.find(" second line\n");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
}

}  // namespace
}  // namespace qm
