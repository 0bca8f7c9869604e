#include <gtest/gtest.h>

#include "MovieProbe.h"
#include "SyntheticMedia.h"
#include "TempDir.h"
#include "outputs/MultiTrackAudioRecorder.h"

namespace qm {
namespace {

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
        double expectedDuration;
    } channels[] = {{"mic", start, 1.0}, {"late", start + 2.5, 3.5}, {"early", start - 0.5, 1.0}};
    for (const auto& c : channels) {
        for (int i = 0; i < 47; ++i) {
            recorder.appendAudio(c.id, test::toneBlock(i * 1024),
                                 c.firstBlock + i * 1024 / 48000.0);
        }
    }
    recorder.appendAudio("unknown", test::toneBlock(0), start);
    recorder.stop();
    EXPECT_FALSE(recorder.isRecording());

    const auto paths = recorder.filePaths();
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
    recorder.start(dir.path(), {{"a", "Desk/Mic"}, {"b", "Desk:Mic"}, {"a", "Desk?Mic"}}, start);
    recorder.appendAudio("a", test::toneBlock(0), start);
    recorder.appendAudio("b", test::toneBlock(0, 512), start);
    recorder.stop();
    const auto paths = recorder.filePaths();
    ASSERT_EQ(paths.size(), 2u);  // a later pair with the same identifier wins
    EXPECT_EQ(paths.at("a").filename(), "audio-Desk-Mic.wav");
    EXPECT_EQ(paths.at("b").filename(), "audio-Desk-Mic (2).wav");
    EXPECT_EQ(std::filesystem::file_size(paths.at("a")), WavFileWriter::headerSize + 1024 * 6);
    EXPECT_EQ(std::filesystem::file_size(paths.at("b")), WavFileWriter::headerSize + 512 * 6);
}

TEST(MultiTrackAudioRecorderTest, TakesNothingWhenStoppedAndStartsAfreshEachTime) {
    test::TempDir dir;
    MultiTrackAudioRecorder recorder;
    recorder.appendAudio("mic", test::toneBlock(0), start);  // idle: dropped
    recorder.start(dir / "first", {}, start);
    EXPECT_TRUE(recorder.isRecording());  // an empty list still records
    recorder.stop();

    std::filesystem::create_directories(dir / "second");
    recorder.start(dir / "second", {{"mic", "Mic"}}, start);
    recorder.appendAudio("mic", test::toneBlock(0), start);
    recorder.stop();
    recorder.appendAudio("mic", test::toneBlock(1024), start + 1);  // after stop: dropped
    EXPECT_EQ(std::filesystem::file_size(dir / "second" / "audio-Mic.wav"),
              WavFileWriter::headerSize + 1024 * 6);
    EXPECT_FALSE(std::filesystem::exists(dir / "first"));
}

}  // namespace
}  // namespace qm
