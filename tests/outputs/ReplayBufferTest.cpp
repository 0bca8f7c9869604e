/*
 * Feeds frames and audio into a buffer that keeps the last seconds of encoded program, then
 * inspects its contents or saves them as a movie. Encoding and saving finish apart from the calls
 * that start them, so the helpers wait for each before looking at a result. Save results arrive
 * through a main queue that the tests run by hand. The frame and audio counters continue across
 * feed calls, which makes successive calls one program.
 */
#include <gtest/gtest.h>

#include "MovieProbe.h"
#include "SyntheticMedia.h"
#include "TempDir.h"
#include "outputs/ReplayBuffer.h"

namespace qm {
namespace {

constexpr int width = 160;
constexpr int height = 96;

class ReplayBufferTest : public ::testing::Test {
  protected:
    ReplayBufferTest() {
        buffer.configure(true, 4, width, height);
        // Frames that arrive while the encoder opens are dropped, so the tests begin once it is
        // ready.
        buffer.waitUntilEncoded();
    }

    // Frames every 1/30 s and audio blocks over [from, to).
    void feed(double from, double to, int w = width, int h = height) {
        for (double t = from; t < to - 1e-9; t += 1.0 / 30) {
            buffer.appendVideo(test::syntheticFrame(w, h, frame++), t);
            while (audioTime < t + 1.0 / 30) {
                buffer.appendAudio(test::toneBlock(audioSample), audioTime);
                audioSample += 1024;
                audioTime += 1024.0 / 48000;
            }
        }
        // Without this wait, contents() could still lack the last frames.
        buffer.waitUntilEncoded();
    }
    std::optional<std::filesystem::path> saveAndWait(const std::filesystem::path& url) {
        std::optional<std::filesystem::path> result;
        bool reported = false;
        buffer.save(partialFileFor(url), [&](std::optional<std::filesystem::path> saved) {
            reported = true;
            result = std::move(saved);
        });
        // The save has to finish before the queue is run, since its completion is delivered there.
        // The completion writes to locals of this function, so it must have run before the return;
        // `reported` checks that.
        buffer.waitUntilSaved();
        queue.runDue();
        EXPECT_TRUE(reported);
        return result;
    }
    double span() const {
        const auto contents = buffer.contents();
        if (contents.video.empty()) return 0;
        // Measured between the starts of the first and last frames, so it is one interval shorter
        // than the playing time: 120 frames span 119 / 30 = 3.97 s.
        return contents.video.back().host - contents.video.front().host;
    }

    test::TempDir dir;
    ManualHostClock clock;
    // The clock, the queue and the buffer are each built from the one before, so their order
    // matters.
    ManualMainQueue queue{clock};
    ReplayBuffer buffer{queue, 100000};
    int frame = 0;
    std::int64_t audioSample = 0;
    double audioTime = 0;
};

TEST_F(ReplayBufferTest, HoldsTheReplayLengthFromAKeyFrame) {
    feed(0, 10);
    const auto contents = buffer.contents();
    ASSERT_FALSE(contents.video.empty());
    EXPECT_TRUE(contents.video.front().isKeyFrame);
    EXPECT_GE(span(), 4.0 - 1.0 / 30);
    // The contents have to start at a key frame to be decodable, and these are up to 2 s apart.
    // The buffer may thus hold up to 4 + 2 = 6 s.
    EXPECT_LE(span(), 6.0);
    // Key frames at least every 2 s.
    double lastKey = contents.video.front().host;
    for (const auto& f : contents.video) {
        if (f.isKeyFrame) lastKey = f.host;
        // The margin absorbs rounding in the summed frame times.
        EXPECT_LE(f.host - lastKey, 2.0 + 1e-6);
    }
    // Audio is kept 1 s longer than the replay length, and at least as far back as the video.
    ASSERT_FALSE(contents.audio.empty());
    EXPECT_LE(contents.audio.front().host, contents.video.front().host);
    const double audioSpan = contents.audio.back().host - contents.audio.front().host;
    EXPECT_GE(audioSpan, 4.9);
    // Usually 5 s, or more when the video reaches further back than that. The slack is a little
    // over one block of 21.3 ms.
    EXPECT_LE(audioSpan, std::max(5.0, span()) + 0.03);
}

TEST_F(ReplayBufferTest, PacesFramesToThirtyPerSecond) {
    for (int i = 0; i < 20; ++i)
        buffer.appendVideo(test::syntheticFrame(width, height, i), i / 60.0);
    // Of the 20 frames at 1/60 s, those at 0, 2/60 and so on up to 18/60 are kept, which makes 10.
    // This one comes exactly the smallest allowed interval after 18/60 and is the eleventh.
    buffer.appendVideo(test::syntheticFrame(width, height, 20),
                       19 / 60.0 - 1 / 60.0 + ReplayBuffer::minFrameInterval);
    buffer.waitUntilEncoded();
    EXPECT_EQ(buffer.contents().video.size(), 11u);
}

TEST_F(ReplayBufferTest, SavesAPlayableMovieFromTheFirstKeyFrame) {
    feed(0, 6);
    const auto url = dir / "Replay 9.05.09 PM.mov";
    ASSERT_EQ(saveAndWait(url), url);
    const auto movie = test::probeMovie(url, true);
    ASSERT_TRUE(movie.readable);
    const auto* video = movie.stream("video");
    const auto* audio = movie.stream("audio");
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->codecName, "h264");
    EXPECT_EQ(video->width, width);
    EXPECT_EQ(video->height, height);
    // Nothing was fed since the save, so the movie must hold exactly the frames still in the
    // buffer.
    EXPECT_EQ(video->frameCount, static_cast<int>(buffer.contents().video.size()));
    EXPECT_EQ(audio->codecName, "aac");
    EXPECT_NEAR(audio->duration, video->duration, 0.1);
    EXPECT_GE(movie.duration, 4.0 - 0.1);
    const auto times = test::packetTimes(url, "v:0");
    ASSERT_FALSE(times.empty());
    // The movie's times start at 0 with its first frame, whatever host time that frame had.
    EXPECT_NEAR(times.front(), 0.0, 1e-3);
}

// An empty program hands the replay the same black buffer on every frame (converted once); each
// one is still encoded, so an idle replay plays for as long as it was idle, and a picture that
// changes after it comes out as itself.
TEST_F(ReplayBufferTest, TheSamePictureAgainAndAgainStillMakesAPlayableReplay) {
    const auto same = test::syntheticFrame(width, height, 7);
    for (int i = 0; i < 90; ++i) buffer.appendVideo(same, i / 30.0);
    buffer.appendVideo(test::syntheticFrame(width, height, 8), 90 / 30.0);
    buffer.waitUntilEncoded();
    // 90 repeats and one new picture last about 3 s, less than the 4 s kept, so no frame has been
    // dropped from the front.
    EXPECT_EQ(buffer.contents().video.size(), 91u);
    const auto url = dir / "Replay same.mov";
    ASSERT_EQ(saveAndWait(url), url);
    const auto movie = test::probeMovie(url, true);
    ASSERT_TRUE(movie.readable);
    const auto* video = movie.stream("video");
    ASSERT_TRUE(video);
    EXPECT_EQ(video->frameCount, static_cast<int>(buffer.contents().video.size()));
    EXPECT_NEAR(video->duration, 91 / 30.0, 1.5 / 30);
    const auto times = test::packetTimes(url, "v:0");
    ASSERT_EQ(times.size(), 91u);
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_NEAR(times[i] - times[i - 1], 1 / 30.0, 1e-3);
}

TEST_F(ReplayBufferTest, RefusesASecondSaveWhileOneRunsAndKeepsBuffering) {
    feed(0, 3);
    std::vector<std::optional<std::filesystem::path>> results;
    // Both saves share one callback, so the order of `results` shows which of them reported first.
    auto record = [&](std::optional<std::filesystem::path> url) { results.push_back(url); };
    buffer.save(partialFileFor(dir / "first.mov"), record);
    buffer.save(partialFileFor(dir / "second.mov"), record);
    EXPECT_TRUE(buffer.isSaving());
    feed(3, 4);  // frames keep coming in while the save runs
    buffer.waitUntilSaved();
    queue.runDue();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], std::nullopt);  // the refused second save reports first
    EXPECT_EQ(results[1], dir / "first.mov");
    EXPECT_FALSE(std::filesystem::exists(dir / "second.mov"));
    // The last frame fed came at about 3.97 s, so what was offered after the save began is in the
    // buffer.
    EXPECT_GE(buffer.contents().video.back().host, 3.9);
}

TEST_F(ReplayBufferTest, SavesNothingWhenOffOrEmpty) {
    const auto url = dir / "empty.mov";
    EXPECT_EQ(saveAndWait(url), std::nullopt);  // no frame yet
    feed(0, 1);
    // Switching the replay off also throws away what it held, so the save below has nothing to
    // write.
    buffer.configure(false, 4, width, height);
    buffer.waitUntilEncoded();
    EXPECT_TRUE(buffer.contents().video.empty());
    EXPECT_EQ(saveAndWait(url), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(url));
}

TEST_F(ReplayBufferTest, NeverReplacesAnExistingFile) {
    // There is something to save, so the empty result below is due to the existing file.
    feed(0, 1);
    const auto url = dir / "taken.mov";
    test::writeFile(url, "earlier replay");
    EXPECT_EQ(saveAndWait(url), std::nullopt);
    EXPECT_EQ(test::readFile(url), "earlier replay");
}

TEST_F(ReplayBufferTest, ACanvasSizeChangeResetsItAndALengthChangeDoesNot) {
    feed(0, 2);
    const std::size_t before = buffer.contents().video.size();
    // Same size with a longer replay: the frames collected so far stay.
    buffer.configure(true, 8, width, height);
    buffer.waitUntilEncoded();
    EXPECT_EQ(buffer.contents().video.size(), before);

    // Frames of a new size before the new configuration: the buffer starts anew at that size.
    // Frames that arrive while the new encoder opens are dropped, so the first few go in alone.
    feed(2, 2.1, 320, 192);
    feed(2.1, 4, 320, 192);
    const auto contents = buffer.contents();
    ASSERT_FALSE(contents.video.empty());
    // None of the 160 x 96 frames from before 2 s are left. One movie track has one size, so the
    // contents cannot mix them.
    EXPECT_GE(contents.video.front().host, 2.0 - 1e-6);
    EXPECT_TRUE(contents.video.front().isKeyFrame);
    EXPECT_EQ(contents.videoParameters->width, 320);

    // The configuration that follows the change keeps the new buffer.
    buffer.configure(true, 8, 320, 192);
    buffer.waitUntilEncoded();
    EXPECT_EQ(buffer.contents().video.size(), contents.video.size());
    // The same length, but a size other than the buffer's current one, so it is emptied although
    // no new frame has arrived.
    buffer.configure(true, 8, width, height);
    buffer.waitUntilEncoded();
    EXPECT_TRUE(buffer.contents().video.empty());
}

TEST_F(ReplayBufferTest, AudioCopiesKeepBothChannels) {
    feed(0, 0.1);
    PcmBuffer block(AudioFormat::common(), 2);
    block.setFrameLength(2);
    // The two channels get different values, so a swapped or doubled channel would show. Both are
    // exact in binary, which allows comparing for equality.
    block.floatChannel(0)[1] = 0.25f;
    block.floatChannel(1)[1] = -0.75f;
    buffer.appendAudio(block, 0.2);
    block.floatChannel(0)[1] = 0;  // the tap reuses its block
    // The block at 0.2 s is later than the audio fed before it, so it is the last entry. It must
    // still hold 0.25, although the source was set to 0 after the call.
    const auto copy = buffer.contents().audio.back().pcm;
    EXPECT_EQ(copy->frameLength(), 2u);
    EXPECT_EQ(copy->floatChannel(0)[1], 0.25f);
    EXPECT_EQ(copy->floatChannel(1)[1], -0.75f);
}

}  // namespace
}  // namespace qm
