/*
 * Checks the synthesised starter sounds, both as WAV files and as lists of samples. The fixture
 * renders the presets once into a temporary folder that its tests share and only read. A strict
 * byte reader turns each file back into samples, which are held against tables of lengths and
 * silences, and ffprobe gives a second opinion where it is installed. The remaining tests call the
 * synth directly for repeatability, the drum roll's timing, normalising and a failed write.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>

#include "LogCapture.h"
#include "MovieProbe.h"
#include "TempDir.h"
#include "media/SFXStore.h"
#include "media/SFXSynth.h"

namespace qm {
namespace {

// Counts are mono samples at 48 kHz, so Ding's 28800 last 0.6 s. Lookups use at(), which throws
// for a missing name, so a new preset needs an entry here.
const std::map<std::string, int> kSampleCounts = {
    {"Ding", 28800},      {"Chime", 72000},  {"Beep", 8640},      {"Double Beep", 14400},
    {"Pop", 5760},        {"Click", 1440},   {"Whoosh", 28800},   {"Riser", 81600},
    {"Drum Roll", 76800}, {"Buzzer", 24000}, {"Success", 33600},  {"Error", 24000},
    {"Applause", 105600}, {"Cheer", 124800}, {"Drum Hit", 21600},
};

// Bytes go through uint8_t because plain char may be signed and would spread its sign over the
// higher bits. The bytes 80 BB 00 00 give 128 + 187 × 256 = 48000.
std::uint32_t le32(const std::string& b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}
std::uint16_t le16(const std::string& b, std::size_t at) {
    return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}

// A strict reading of a 44-byte-header mono 16-bit 48 kHz file; fails the test otherwise.
std::vector<std::int16_t> readStrictWav(const std::string& bytes) {
    std::vector<std::int16_t> samples;
    EXPECT_GE(bytes.size(), 44u);
    // EXPECT does not stop the function, so this return keeps the header reads below inside the
    // string.
    if (bytes.size() < 44) return samples;
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(bytes, 16), 16u);
    EXPECT_EQ(le16(bytes, 20), 1);
    EXPECT_EQ(le16(bytes, 22), 1);
    EXPECT_EQ(le32(bytes, 24), 48000u);
    EXPECT_EQ(le32(bytes, 28), 96000u);
    EXPECT_EQ(le16(bytes, 32), 2);
    EXPECT_EQ(le16(bytes, 34), 16);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    // Nothing may follow the samples. Ding's file has 57644 bytes, so this field holds 57600 and
    // the RIFF size above 57636.
    EXPECT_EQ(le32(bytes, 40), bytes.size() - 44);
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2)
        samples.push_back(static_cast<std::int16_t>(le16(bytes, at)));
    return samples;
}

class SFXSynthTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = new test::TempDir;
        for (const auto& preset : SFXSynth::presets()) {
            const auto file = dir->path() / SFXStore::builtinFileName(preset.name);
            ASSERT_TRUE(SFXSynth::writeWAV(preset.name, preset.make, file));
            files[std::string(preset.name)] = file;
        }
    }
    static void TearDownTestSuite() {
        delete dir;
        files.clear();
    }
    static inline test::TempDir* dir = nullptr;
    static inline std::map<std::string, std::filesystem::path> files;
};

TEST_F(SFXSynthTest, FilesHaveTheTableLengthsAndPeakAtEightyFivePercent) {
    ASSERT_EQ(SFXSynth::presets().size(), 15u);
    std::size_t samples = 0, bytes = 0;
    for (const auto& preset : SFXSynth::presets()) {
        const std::string name(preset.name);
        SCOPED_TRACE(name);
        const std::string file = test::readFile(files[name]);
        const auto pcm = readStrictWav(file);
        EXPECT_EQ(int(pcm.size()), kSampleCounts.at(name));
        int peak = 0;
        for (auto s : pcm) peak = std::max(peak, std::abs(int(s)));
        // 0.85 × 32767 is 27851.95, which rounds to 27852.
        EXPECT_EQ(peak, 27852);
        samples += pcm.size();
        bytes += file.size();
    }
    EXPECT_EQ(samples, 651840u);
    // Two bytes per sample plus 15 headers of 44 bytes: 1303680 + 660.
    EXPECT_EQ(bytes, 1304340u);
}

TEST_F(SFXSynthTest, SilentTailsAndFirstSamples) {
    struct Silence {
        const char* name;
        int from, to;  // inclusive; -1: to the end
    };
    const Silence silences[] = {
        {"Chime", 67200, 71999},    {"Beep", 7200, 8639},     {"Pop", 3840, 5759},
        {"Click", 720, 1439},       {"Whoosh", 24000, 28799}, {"Riser", 76800, 81599},
        {"Applause", 100800, -1},   {"Cheer", 120000, -1},    {"Double Beep", 4320, 7199},
        {"Double Beep", 11520, -1}, {"Error", 8640, 9599},    {"Error", 20160, -1},
        {"Success", 30240, -1},     {"Drum Roll", 74400, -1}, {"Drum Hit", 19200, -1},
    };
    std::map<std::string, std::vector<std::int16_t>> pcm;
    for (const auto& [name, file] : files) pcm[name] = readStrictWav(test::readFile(file));
    for (const auto& s : silences) {
        SCOPED_TRACE(std::string(s.name) + " from " + std::to_string(s.from));
        const auto& samples = pcm[s.name];
        // The bound is inclusive, so -1 becomes the size minus one: Applause, with 105600 samples,
        // is checked up to 105599.
        const int to = s.to < 0 ? int(samples.size()) - 1 : s.to;
        ASSERT_LT(to, int(samples.size()));
        for (int i = s.from; i <= to; ++i) ASSERT_EQ(samples[std::size_t(i)], 0) << "sample " << i;
    }
    for (const auto& [name, samples] : pcm) {
        SCOPED_TRACE(name);
        const bool startsLoud = name == "Click" || name == "Drum Roll" || name == "Drum Hit";
        EXPECT_EQ(samples[0] != 0, startsLoud);
    }
}

TEST_F(SFXSynthTest, FfprobeReadsMonoSixteenBitPcm) {
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffprobe is not installed";
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        const auto probed = test::probeMovie(file);
        ASSERT_TRUE(probed.readable);
        const auto* audio = probed.stream("audio");
        ASSERT_TRUE(audio);
        EXPECT_EQ(audio->codecName, "pcm_s16le");
        EXPECT_EQ(audio->sampleRate, 48000);
        EXPECT_EQ(audio->channels, 1);
        // The stream's time base is one sample, 1/48000 s, so its duration in ticks equals the
        // sample count.
        EXPECT_EQ(audio->durationTs, kSampleCounts.at(name));
    }
}

TEST(SFXSynthRenderTest, RendersRepeatExactly) {
    for (const auto& preset : SFXSynth::presets()) {
        SCOPED_TRACE(std::string(preset.name));
        // Holds only if any noise in a sound starts from the same state on each call.
        EXPECT_EQ(preset.make(), preset.make());
    }
    const auto click = SFXSynth::presets()[5];
    ASSERT_EQ(click.name, "Click");
    EXPECT_EQ(click.make()[0], 0.597142875f);
}

TEST(SFXSynthRenderTest, DrumRollSchedule) {
    const auto schedule = SFXSynth::drumRollSchedule();
    ASSERT_EQ(schedule.hitStarts.size(), 47u);
    // The gaps between hits shrink: 2880, 2678, 2491, 2316, 2155 samples here, and 960 between the
    // last two hits.
    EXPECT_EQ(std::vector<int>(schedule.hitStarts.begin(), schedule.hitStarts.begin() + 6),
              (std::vector<int>{0, 2880, 5558, 8049, 10365, 12520}));
    EXPECT_EQ(schedule.hitStarts[45], 56099);
    EXPECT_EQ(schedule.hitStarts[46], 57059);
    EXPECT_EQ(schedule.toneFirst, 57600);
    // The last sample is inclusive, which agrees with Drum Roll being silent from 74400 on.
    EXPECT_EQ(schedule.toneLast, 74399);
}

TEST(SFXSynthRenderTest, NormalizeLeavesNearSilenceAlone) {
    // The peak here is 0.0001, and raising it to 0.85 would multiply near silence by 8500, so the
    // samples must come back unchanged.
    EXPECT_EQ(SFXSynth::normalize({0.00005f, -0.0001f}, 0.85f),
              (std::vector<float>{0.00005f, -0.0001f}));
    // One factor, 0.85 / 0.5 = 1.7, applies to the whole list, so -0.25 becomes -0.425.
    EXPECT_EQ(SFXSynth::normalize({0.5f, -0.25f}, 0.85f), (std::vector<float>{0.85f, -0.425f}));
    EXPECT_TRUE(SFXSynth::normalize({}, 0.85f).empty());
}

TEST(SFXSynthRenderTest, AFailedWriteIsLoggedAndLeavesNoFile) {
    test::TempDir dir;
    test::writeFile(dir / "plain", "not a folder");
    // The parent of the target is a plain file, so the WAV cannot be created there.
    const auto target = dir.path() / "plain" / "builtin-ding.wav";
    test::LogCapture log;
    const auto ding = SFXSynth::presets()[0];
    EXPECT_FALSE(SFXSynth::writeWAV(ding.name, ding.make, target));
    bool logged = false;
    for (const auto& line : log.lines())
        logged = logged || line.starts_with("SFXSynth write failed for Ding: ");
    EXPECT_TRUE(logged);
    EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace qm
