/*
 * Feeds tone blocks to a MultiTrackAudioRecorder and inspects the WAV files it leaves: their
 * names, lengths, format and content. The first tests call appendAudio directly with chosen times;
 * the last one lets an AudioMixerEngine deliver the blocks through its record taps. The order
 * matters throughout: the recorder takes audio only between start and stop, and the files are
 * examined after stop.
 */
#include <gtest/gtest.h>

#include "../audio/AudioTestSignals.h"
#include "../audio/FakeAudioSystem.h"
#include "LockedManualMainQueue.h"
#include "MovieProbe.h"
#include "SyntheticMedia.h"
#include "TempDir.h"
#include "audio/AudioMixerEngine.h"
#include "base/Settings.h"
#include "outputs/MultiTrackAudioRecorder.h"

namespace qm {
namespace {

// Host time in seconds at which recordings begin. Being well above zero, it lets a block lie
// before the start and shows that times are taken relative to it.
constexpr double start = 500.0;

TEST(MultiTrackAudioRecorderTest, AlignsEveryChannelToTheStartOfTheRecording) {
    test::TempDir dir;
    MultiTrackAudioRecorder recorder;
    recorder.start(dir.path(), {{"mic", "Mic: Rode"}, {"late", "Guest"}, {"early", "Music"}},
                   start);
    // One second of audio per channel; "late" begins 2.5 s in, "early" before the start.
    const struct {
        const char* id;
        double firstBlock;
        // Length of the file, not of the audio fed in: "late" gets 2.5 s of silence ahead of its 1
        // s. "early" starts half a second too soon but keeps its full second.
        double expectedDuration;
    } channels[] = {{"mic", start, 1.0}, {"late", start + 2.5, 3.5}, {"early", start - 0.5, 1.0}};
    for (const auto& c : channels) {
        // 47 blocks of 1024 frames are 48,128 frames, or 1.003 s at 48 kHz; the 0.03 s tolerance
        // below covers the excess.
        for (int i = 0; i < 47; ++i) {
            recorder.appendAudio(c.id, test::toneBlock(i * 1024),
                                 c.firstBlock + i * 1024 / 48000.0);
        }
    }
    // This identifier was not in the start list. The count of three files at the end shows that
    // its audio made no file.
    recorder.appendAudio("unknown", test::toneBlock(0), start);
    recorder.stop();
    EXPECT_FALSE(recorder.isRecording());

    const auto paths = recorder.filePaths();
    // The colon of "Mic: Rode" turns into a dash in the file name, while the space stays.
    EXPECT_EQ(paths.at("mic").filename(), "audio-Mic- Rode.wav");
    for (const auto& c : channels) {
        SCOPED_TRACE(c.id);
        const auto probed = test::probeMovie(paths.at(c.id));
        ASSERT_TRUE(probed.readable);
        const auto* audio = probed.stream("audio");
        ASSERT_TRUE(audio);
        EXPECT_EQ(audio->codecName, "pcm_s24le");
        EXPECT_EQ(audio->sampleRate, 48000);
        EXPECT_EQ(audio->channels, 2);
        EXPECT_NEAR(probed.duration, c.expectedDuration, 0.03);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              3);
}

TEST(MultiTrackAudioRecorderTest, ChannelsWhoseNamesCleanAlikeWriteSeparateFiles) {
    test::TempDir dir;
    MultiTrackAudioRecorder recorder;
    // All three names clean to "Desk-Mic", so the second channel's file needs a number to stay
    // apart.
    recorder.start(dir.path(), {{"a", "Desk/Mic"}, {"b", "Desk:Mic"}, {"a", "Desk?Mic"}}, start);
    recorder.appendAudio("a", test::toneBlock(0), start);
    recorder.appendAudio("b", test::toneBlock(0, 512), start);
    recorder.stop();
    const auto paths = recorder.filePaths();
    ASSERT_EQ(paths.size(), 2u);  // a later pair with the same identifier wins
    EXPECT_EQ(paths.at("a").filename(), "audio-Desk-Mic.wav");
    EXPECT_EQ(paths.at("b").filename(), "audio-Desk-Mic (2).wav");
    // A stereo frame of 24-bit samples takes 6 bytes, so 1024 frames add 6144 bytes and 512 frames
    // add 3072. The different lengths prove that each channel's audio went into its own file.
    EXPECT_EQ(std::filesystem::file_size(paths.at("a")), WavFileWriter::headerSize + 1024 * 6);
    EXPECT_EQ(std::filesystem::file_size(paths.at("b")), WavFileWriter::headerSize + 512 * 6);
}

TEST(MultiTrackAudioRecorderTest, TakesNothingWhenStoppedAndStartsAfreshEachTime) {
    test::TempDir dir;
    MultiTrackAudioRecorder recorder;
    recorder.appendAudio("mic", test::toneBlock(0), start);  // idle: dropped
    // The folder is deliberately not created: the last check shows that a recording without
    // channels does not create it either.
    recorder.start(dir / "first", {}, start);
    EXPECT_TRUE(recorder.isRecording());  // an empty list still records
    recorder.stop();

    std::filesystem::create_directories(dir / "second");
    recorder.start(dir / "second", {{"mic", "Mic"}}, start);
    recorder.appendAudio("mic", test::toneBlock(0), start);
    recorder.stop();
    recorder.appendAudio("mic", test::toneBlock(1024), start + 1);  // after stop: dropped
    // Room for exactly one block: had the one before start or the one after stop been taken, the
    // file would be longer.
    EXPECT_EQ(std::filesystem::file_size(dir / "second" / "audio-Mic.wav"),
              WavFileWriter::headerSize + 1024 * 6);
    EXPECT_FALSE(std::filesystem::exists(dir / "first"));
}

// The left channel of a 24-bit stereo file the recorder wrote.
std::vector<float> leftChannel(const std::filesystem::path& file) {
    const std::string bytes = test::readFile(file);
    std::vector<float> left;
    // Steps over the header and then one frame of 6 bytes at a time, reading the first three; an
    // incomplete frame at the end is ignored.
    for (std::size_t at = WavFileWriter::headerSize; at + 6 <= bytes.size(); at += 6) {
        const auto b = [&](std::size_t i) { return std::uint32_t(std::uint8_t(bytes[at + i])); };
        // The three little-endian bytes go into the top of a 32-bit word so that the sample's sign
        // lands in the sign bit. Bytes 00 00 40 give 0x40000000, which divided by 2^31 is 0.5.
        const auto sample = static_cast<std::int32_t>((b(0) << 8) | (b(1) << 16) | (b(2) << 24));
        left.push_back(static_cast<float>(sample / 2147483648.0));
    }
    return left;
}

TEST(MultiTrackAudioRecorderTest, TwoTappedMixerChannelsGiveTwoTracksEachWithItsOwnTone) {
    test::TempDir dir;
    ManualHostClock clock(100.0);
    test::LockedManualMainQueue queue(clock);
    test::FakeAudioSystem system;
    Settings settings(dir / "preferences.json");
    AudioMixerEngine engine(system, settings, queue, clock, std::make_unique<ManualMixClock>(),
                            AudioMixerEngine::Options{false});
    auto& low = engine.addSourceChannel("low", "Low", "network", false, std::nullopt);
    auto& high = engine.addSourceChannel("high", "High", "network", false, std::nullopt);
    engine.setRecordAudioIDs({"low", "high"});

    MultiTrackAudioRecorder recorder;
    const auto listed = engine.recordChannelList();
    ASSERT_EQ(listed.size(), 2u);
    // Started before the taps are set, since a recorder that is not running drops what it gets.
    recorder.start(dir.path(), listed, clock.now());
    std::vector<std::string> ids;
    for (const auto& [id, name] : listed) ids.push_back(id);
    engine.setRecordTaps(ids, [&recorder](const std::string& id, const PcmBuffer& block,
                                          double time) { recorder.appendAudio(id, block, time); });
    for (std::uint64_t frame = 0; frame < 48000; frame += 1024) {
        low.ingestPCMBuffer(test::makeBlock(1024, test::sine(500, 0.5), frame));
        high.ingestPCMBuffer(test::makeBlock(1024, test::sine(2000, 0.25), frame));
        // Moves the clock by exactly one block, so host time keeps pace with the frames fed in.
        clock.advance(1024 / 48000.0);
    }
    // The tap holds a reference to the recorder, which is destroyed before the engine, so the taps
    // have to go first.
    engine.clearRecordTaps();
    recorder.stop();

    const auto paths = recorder.filePaths();
    ASSERT_EQ(paths.size(), 2u);
    const auto lowTrack = leftChannel(paths.at("low"));
    const auto highTrack = leftChannel(paths.at("high"));
    // The loop feeds 48,128 frames; the limit leaves room for some missing at the edges but
    // ensures enough signal for the amplitude checks.
    ASSERT_GT(lowTrack.size(), 40000u);
    ASSERT_GT(highTrack.size(), 40000u);
    // Each track must hold its own tone at the level fed in and almost nothing of the other's,
    // which rules out mixed or swapped channels.
    EXPECT_NEAR(test::toneAmplitude(lowTrack, 500), 0.5, 0.02);
    EXPECT_LT(test::toneAmplitude(lowTrack, 2000), 0.01);
    EXPECT_NEAR(test::toneAmplitude(highTrack, 2000), 0.25, 0.02);
    EXPECT_LT(test::toneAmplitude(highTrack, 500), 0.01);
}

}  // namespace
}  // namespace qm
