/*
 * Feeds synthetic frames and tone blocks with explicit host times into a recorder, stops it, and
 * probes the finished movie for codec, size, frame count and duration. The fixture's counters
 * carry on from one feed call to the next, so consecutive calls make one continuous program, and a
 * test that jumps in time or starts a second movie has to set them itself. Pauses are timed by a
 * hand-set clock, while frames and audio bring their own times. The last tests check encoder
 * settings and quality names without recording anything.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "MovieProbe.h"
#include "SyntheticMedia.h"
#include "TempDir.h"
#include "outputs/MovieVideoSettings.h"
#include "outputs/ProgramRecorder.h"

namespace qm {
namespace {

using test::probeMovie;
using test::syntheticFrame;
using test::toneBlock;

constexpr int width = 320;
constexpr int height = 180;

class ProgramRecorderTest : public ::testing::Test {
  protected:
    // Frames every 1/30 s and tone blocks covering [from, to) host seconds.
    void feed(double from, double to, bool audio = true) {
        // Repeated adding of 1/30 can end a hair below `to`; the 1e-9 margin keeps that from
        // producing an extra frame. feed(100, 102) thus gives exactly 60 frames.
        for (double t = from; t < to - 1e-9; t += 1.0 / 30) {
            recorder.appendVideo(syntheticFrame(width, height, frameIndex++), t);
            if (!audio) continue;
            // Audio catches up to the end of the current frame's interval. A block lasts 1024 /
            // 48000 = 21.3 ms and a frame 33.3 ms, so a frame brings one or two blocks: those at 0
            // and 21.3 ms go with the first frame, the one at 85.3 ms goes alone with the third.
            while (nextAudioTime < t + 1.0 / 30) {
                recorder.appendAudio(toneBlock(audioSample), nextAudioTime);
                audioSample += 1024;
                nextAudioTime += 1024.0 / 48000;
            }
        }
    }
    // Blocks until the recorder reports the end of the recording, so the file can be probed
    // afterwards. The result is empty when no movie was saved.
    std::optional<std::filesystem::path> stopAndWait() {
        test::StopWaiter waiter;
        recorder.stop(waiter.completion());
        return waiter.wait();
    }

    test::TempDir dir;
    // Starts at the same 100 s as the audio times and the tests' first frames. It is declared
    // before the recorder, which takes it in its constructor.
    ManualHostClock clock{100.0};
    // Nothing is dropped for being early: tests feed faster than real time.
    ProgramRecorder recorder{clock, 100000};
    int frameIndex = 0;
    std::int64_t audioSample = 0;
    double nextAudioTime = 100.0;
};

TEST_F(ProgramRecorderTest, RecordsEachQualityWithAudioThatReadsBack) {
    struct Case {
        ProgramRecorder::Quality quality;
        const char* codec;
    };
    for (const Case& c : {Case{ProgramRecorder::Quality::hevcHigh, "hevc"},
                          Case{ProgramRecorder::Quality::proRes422, "prores"}}) {
        SCOPED_TRACE(c.codec);
        const auto url = dir / (std::string(c.codec) + ".mov");
        // The second codec reuses the recorder and starts at 100 s again. With nextAudioTime left
        // at about 102, feed would find no audio due and the second movie would get no tone
        // blocks.
        frameIndex = 0;
        audioSample = 0;
        nextAudioTime = 100.0;
        ASSERT_TRUE(recorder.start(url, 30, c.quality, true, width, height));
        EXPECT_TRUE(recorder.recordsAudio());
        feed(100.0, 102.0);
        EXPECT_EQ(stopAndWait(), url);

        const auto movie = probeMovie(url, true);
        ASSERT_TRUE(movie.readable);
        const auto* video = movie.stream("video");
        const auto* audio = movie.stream("audio");
        ASSERT_TRUE(video && audio);
        EXPECT_EQ(video->codecName, c.codec);
        EXPECT_EQ(video->width, width);
        EXPECT_EQ(video->height, height);
        // 2 s at 30 frames per second.
        EXPECT_EQ(video->frameCount, 60);
        EXPECT_EQ(audio->codecName, "aac");
        EXPECT_EQ(audio->sampleRate, 48000);
        EXPECT_EQ(audio->channels, 2);
        EXPECT_NEAR(movie.duration, 2.0, 0.1);
    }
}

TEST_F(ProgramRecorderTest, PauseAndResumeLeaveNoGapInTheTimestamps) {
    const auto url = dir / "paused.mov";
    ASSERT_TRUE(recorder.start(url, 30, ProgramRecorder::Quality::hevcHigh, true, width, height));
    // The clock is moved by hand to the moment of each pause and resume, so that it agrees with
    // the host times of the frames: paused from 101 to 106 and from 107 to 110.
    clock.set(100.0);
    feed(100.0, 101.0);
    // Two pauses of 5 s and 3 s; frames and audio offered meanwhile are dropped.
    clock.set(101.0);
    recorder.setPaused(true);
    recorder.setPaused(true);  // same state: nothing changes
    EXPECT_TRUE(recorder.isPaused());
    nextAudioTime = 101.0;
    feed(101.0, 106.0);
    clock.set(106.0);
    recorder.setPaused(false);
    nextAudioTime = 106.0;
    feed(106.0, 107.0);
    clock.set(107.0);
    recorder.setPaused(true);
    clock.set(110.0);
    recorder.setPaused(false);
    // Without this, the first frame at 110 would make feed catch up with blocks timed from 107 on,
    // which belong to the pause.
    nextAudioTime = 110.0;
    feed(110.0, 111.0);
    ASSERT_EQ(stopAndWait(), url);

    const auto movie = probeMovie(url, true);
    ASSERT_TRUE(movie.readable);
    // Host time runs from 100 to 111, and 5 + 3 s of it are paused: 11 - 8 = 3 s, or 90 frames.
    EXPECT_NEAR(movie.duration, 3.0, 0.12);
    EXPECT_EQ(movie.stream("video")->frameCount, 90);
    const auto times = test::packetTimes(url, "v:0");
    ASSERT_EQ(times.size(), 90u);
    for (std::size_t i = 1; i < times.size(); ++i) {
        // The limit lies between one frame interval (0.033 s) and two (0.067 s), so even a single
        // missing frame at a pause would show.
        EXPECT_LT(times[i] - times[i - 1], 0.05) << "gap after frame " << i;
    }
    EXPECT_NEAR(movie.stream("audio")->duration, 3.0, 0.12);
}

// A frame is taken once at least 0.95 of the frame interval has passed since the last one taken.
// At 30 frames per second that is 31.67 ms. Frames 16.7 ms apart are too close, while every second
// one is 33.3 ms after the last taken, so 20 offered frames leave 10.
TEST_F(ProgramRecorderTest, PacesFramesToTheFrameRate) {
    struct Case {
        const char* name;
        std::vector<double> offsets;  // host seconds after 100
        int expectedFrames;
    };
    const double interval = 1.0 / 30;
    std::vector<double> sixtyHertz;
    for (int i = 0; i < 20; ++i) sixtyHertz.push_back(i / 60.0);
    const Case cases[] = {
        {"1/60 s apart: every other frame", sixtyHertz, 10},
        {"exactly 0.95 of the interval is taken", {0, 0.95 * interval}, 2},
        {"just under 0.95 of the interval is dropped", {0, 0.949 * interval}, 1},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto url = dir / ("paced-" + std::to_string(index++) + ".mov");
        ASSERT_TRUE(
            recorder.start(url, 30, ProgramRecorder::Quality::proRes422, false, width, height));
        int i = 0;
        for (double offset : c.offsets) {
            // Each case begins at 100 s again, earlier than the last frame of the first case
            // (100.317), so pacing has to start afresh with each recording.
            recorder.appendVideo(syntheticFrame(width, height, i++), 100.0 + offset);
        }
        ASSERT_EQ(stopAndWait(), url);
        EXPECT_EQ(probeMovie(url, true).stream("video")->frameCount, c.expectedFrames);
    }
}

// The movie's time starts at its first frame. The second of tone before it has no place on that
// timeline, so both durations are 1 s rather than 2.
TEST_F(ProgramRecorderTest, AudioBeforeTheFirstFrameIsNotRecorded) {
    const auto url = dir / "early-audio.mov";
    ASSERT_TRUE(recorder.start(url, 30, ProgramRecorder::Quality::hevcHigh, true, width, height));
    // One second of audio before any frame.
    for (; nextAudioTime < 101.0; nextAudioTime += 1024.0 / 48000, audioSample += 1024) {
        recorder.appendAudio(toneBlock(audioSample), nextAudioTime);
    }
    // The counters stand just past 101 s after the loop above, so the tone carries on from there
    // without a break.
    feed(101.0, 102.0);
    ASSERT_EQ(stopAndWait(), url);
    const auto movie = probeMovie(url);
    ASSERT_TRUE(movie.readable && movie.stream("audio"));
    EXPECT_NEAR(movie.stream("audio")->duration, 1.0, 0.1);
    EXPECT_NEAR(movie.duration, 1.0, 0.1);
}

TEST_F(ProgramRecorderTest, FramesOfAnotherSizeAreScaledToTheMovie) {
    const auto url = dir / "scaled.mov";
    ASSERT_TRUE(recorder.start(url, 30, ProgramRecorder::Quality::hevcHigh, false, width, height));
    for (int i = 0; i < 10; ++i) {
        // Five frames in the movie's size, then five that are larger and also have another aspect
        // ratio. The size given to start stays in force, and no frame is lost at the change.
        const bool larger = i >= 5;
        recorder.appendVideo(syntheticFrame(larger ? 640 : width, larger ? 480 : height, i),
                             100.0 + i / 30.0);
    }
    ASSERT_EQ(stopAndWait(), url);
    const auto movie = probeMovie(url, true);
    ASSERT_TRUE(movie.readable);
    EXPECT_EQ(movie.stream("video")->width, width);
    EXPECT_EQ(movie.stream("video")->height, height);
    EXPECT_EQ(movie.stream("video")->frameCount, 10);
}

TEST_F(ProgramRecorderTest, StartWhileRecordingIsRefusedAndLeavesTheFileAlone) {
    const auto url = dir / "first.mov";
    ASSERT_TRUE(recorder.start(url, 30, ProgramRecorder::Quality::hevcHigh, false, width, height));
    feed(100.0, 101.0, false);
    auto second = recorder.start(dir / "second.mov", 30, ProgramRecorder::Quality::hevcHigh, false,
                                 width, height);
    // The refusal comes before anything is created on disk, so the second path does not exist
    // afterwards.
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().code, RecorderError::Code::busy);
    EXPECT_FALSE(std::filesystem::exists(dir / "second.mov"));
    feed(101.0, 102.0, false);
    ASSERT_EQ(stopAndWait(), url);
    // 30 frames from before the refused start and 30 from after it: the running recording was not
    // disturbed.
    EXPECT_EQ(probeMovie(url, true).stream("video")->frameCount, 60);
}

TEST_F(ProgramRecorderTest, NeverReplacesAFileThatHoldsData) {
    const auto url = dir / "taken.mov";
    test::writeFile(url, "an earlier recording");
    // What counts is whether the existing file has content. One with data is refused and keeps its
    // bytes, while the empty one below is accepted.
    auto started =
        recorder.start(url, 30, ProgramRecorder::Quality::hevcHigh, false, width, height);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().code, RecorderError::Code::fileExists);
    EXPECT_EQ(test::readFile(url), "an earlier recording");
    EXPECT_FALSE(recorder.isRecording());

    // An empty file is a reserved name and is used.
    const auto reserved = dir / "reserved.mov";
    test::writeFile(reserved, "");
    EXPECT_TRUE(
        recorder.start(reserved, 30, ProgramRecorder::Quality::hevcHigh, false, width, height));
}

// With no recording running, a pause request is not remembered for a later start, and stop reports
// an empty result before it returns.
TEST_F(ProgramRecorderTest, IdleOperationsChangeNothing) {
    recorder.setPaused(true);
    EXPECT_FALSE(recorder.isPaused());
    test::StopWaiter waiter;
    recorder.stop(waiter.completion());
    EXPECT_TRUE(waiter.reported());  // at once, on this thread
    EXPECT_EQ(waiter.wait(0), std::nullopt);
}

TEST_F(ProgramRecorderTest, AFailedStartIsReportedAndLeavesNothingBehind) {
    struct Case {
        const char* name;
        std::filesystem::path url;
        double width;
        RecorderError::Code code;
        // An empty message means the text is not compared, just required to be present.
        std::string message;
    };
    const Case cases[] = {
        {"unusable canvas size", dir / "tiny.mov", 0, RecorderError::Code::cannotAddVideoInput,
         "Can't add video input."},
        {"missing folder", dir / "gone" / "program.mov", width,
         RecorderError::Code::cannotCreateWriter, ""},
    };
    // One recorder goes through both cases, so the first failure has to leave it ready to start
    // again; otherwise the second case would report busy.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto started = recorder.start(c.url, 30, ProgramRecorder::Quality::hevcHigh, false, c.width,
                                      c.width == 0 ? 0 : height);
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error().code, c.code);
        if (!c.message.empty()) {
            EXPECT_EQ(started.error().message, c.message);
        }
        EXPECT_FALSE(started.error().message.empty());
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_FALSE(std::filesystem::exists(c.url));
    }
}

// Linux lists one entry per thread of the process in this directory, so the number of entries is
// the number of threads.
std::size_t threadCount() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                      std::filesystem::directory_iterator()));
}

TEST_F(ProgramRecorderTest, AFinishedRecordingReleasesItsEncoderThreads) {
    // Counted before start, so that threads which the test process already had do not matter.
    const auto before = threadCount();
    ASSERT_TRUE(recorder.start(dir / "short.mov", 30, ProgramRecorder::Quality::hevcHigh, true,
                               width, height));
    feed(100.0, 100.5);
    EXPECT_GT(threadCount(), before);
    ASSERT_TRUE(stopAndWait());
    // The writer goes right after its completion, not at the next start or stop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Threads may still be ending when the completion is reported, so the count is polled for up
    // to 20 s instead of being compared once.
    while (threadCount() > before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(threadCount(), before);
}

// The first movie is not awaited before the second start, so finishing one and recording the next
// can overlap. Each stop must report its own file, and 30 frames in each movie show that none went
// into the other.
TEST_F(ProgramRecorderTest, StopsAndStartsANewRecordingWhileTheLastOneFinishes) {
    const auto first = dir / "a.mov";
    const auto second = dir / "b.mov";
    ASSERT_TRUE(
        recorder.start(first, 30, ProgramRecorder::Quality::hevcHigh, false, width, height));
    feed(100.0, 101.0, false);
    test::StopWaiter firstDone;
    recorder.stop(firstDone.completion());
    ASSERT_TRUE(
        recorder.start(second, 30, ProgramRecorder::Quality::hevcHigh, false, width, height));
    feed(101.0, 102.0, false);
    // The later recording is awaited first; the first one's waiter keeps its result until it is
    // asked for.
    EXPECT_EQ(stopAndWait(), second);
    EXPECT_EQ(firstDone.wait(), first);
    EXPECT_EQ(probeMovie(first, true).stream("video")->frameCount, 30);
    EXPECT_EQ(probeMovie(second, true).stream("video")->frameCount, 30);
}

TEST(MovieVideoSettingsTest, OnlyHevcCarriesRateControl) {
    const auto hevc = movieVideoSettings(RecordingQuality::hevcHigh, 1920, 1080, 30, 40'000'000);
    EXPECT_EQ(hevc.averageBitRate, 40'000'000);
    EXPECT_EQ(hevc.expectedFrameRate, 30);
    // Equal to the frame rate, so a key frame comes at least once a second.
    EXPECT_EQ(hevc.maxKeyFrameInterval, 30);
    const auto proRes = movieVideoSettings(RecordingQuality::proRes422, 1920, 1080, 30, 40'000'000);
    // Zero in these three fields stands for no rate control, even though a bit rate was passed in.
    EXPECT_EQ(proRes.averageBitRate, 0);
    EXPECT_EQ(proRes.expectedFrameRate, 0);
    EXPECT_EQ(proRes.maxKeyFrameInterval, 0);
}

TEST(RecordingQualityTest, RawValuesRoundTrip) {
    for (auto quality : allRecordingQualities) {
        EXPECT_EQ(recordingQualityFromRawValue(rawValue(quality)), quality);
    }
    EXPECT_EQ(rawValue(RecordingQuality::hevcHigh), "High (HEVC)");
    EXPECT_EQ(rawValue(RecordingQuality::proRes422), "ProRes 422 (editing)");
    // Part of a name is not enough: the text has to match a whole raw value.
    EXPECT_EQ(recordingQualityFromRawValue("High"), std::nullopt);
}

}  // namespace
}  // namespace qm
