/*
 * Runs a recorder that writes one movie for each source that delivers pictures, then probes the
 * files. A test starts it with pairs of source id and display name, changes the `latest` map
 * between appendFrames calls, then stops and waits for the list of saved files. The recorder pulls
 * its pictures through the provider callback, so the state of the map at a tick decides what a
 * track gets.
 */
#include <gtest/gtest.h>

#include <future>

#include "MovieProbe.h"
#include "SyntheticMedia.h"
#include "TempDir.h"
#include "outputs/MultiTrackVideoRecorder.h"

namespace qm {
namespace {

class MultiTrackVideoRecorderTest : public ::testing::Test {
  protected:
    // The completion hands the paths over through a promise. They are sorted because the tests
    // address them by index. A wait longer than 60 s ends with an empty list.
    std::vector<std::filesystem::path> stopAndWait() {
        std::promise<std::vector<std::filesystem::path>> saved;
        auto future = saved.get_future();
        recorder.stop([&saved](std::vector<std::filesystem::path> files) {
            saved.set_value(std::move(files));
        });
        if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return {};
        auto files = future.get();
        std::sort(files.begin(), files.end());
        return files;
    }

    test::TempDir dir;
    MultiTrackVideoRecorder recorder{100000};
    std::map<std::string, PixelBufferRef> latest;  // the sources' newest frames
    // An id without an entry gives null. An entry stays until it is replaced, so later ticks get
    // the same buffer again.
    MultiTrackVideoRecorder::FrameProvider provider = [this](const std::string& id) {
        auto found = latest.find(id);
        return found == latest.end() ? nullptr : found->second;
    };
};

TEST_F(MultiTrackVideoRecorderTest, RecordsEachSourceAtItsFirstFrameSize) {
    recorder.start(dir.path(),
                   {{"camera:1", "Cam: 1/2"}, {"display:1", "Cam- 1-2"}, {"ndi:x", "Quiet"}}, 30,
                   RecordingQuality::hevcHigh, provider);
    for (int tick = 0; tick < 30; ++tick) {
        // The camera grows after ten ticks; the display repeats one frame; "ndi:x" never has one.
        latest["camera:1"] =
            tick < 10 ? test::syntheticFrame(160, 90, tick) : test::syntheticFrame(320, 180, tick);
        if (tick == 0) latest["display:1"] = test::syntheticFrame(96, 64, 0);
        recorder.appendFrames(10.0 + tick / 30.0);
    }
    // Read before the stop. The map also has a path for "ndi:x", although no file is made for it.
    const auto paths = recorder.filePaths();
    const auto saved = stopAndWait();
    ASSERT_EQ(saved.size(), 2u);
    // Both display names clean to "Cam- 1-2", so one file gets a number. A space sorts before a
    // dot, which puts the "(2)" file first.
    EXPECT_EQ(saved[0].filename(), "video-Cam- 1-2 (2).mov");
    EXPECT_EQ(saved[1].filename(), "video-Cam- 1-2.mov");
    EXPECT_FALSE(std::filesystem::exists(paths.at("ndi:x")));

    struct Expected {
        std::string id;
        int width, height;
    };
    for (const Expected& e : {Expected{"camera:1", 160, 90}, Expected{"display:1", 96, 64}}) {
        SCOPED_TRACE(e.id);
        const auto movie = test::probeMovie(paths.at(e.id), true);
        ASSERT_TRUE(movie.readable);
        EXPECT_EQ(movie.stream("video")->codecName, "hevc");
        EXPECT_EQ(movie.stream("video")->width, e.width);
        EXPECT_EQ(movie.stream("video")->height, e.height);
        // 30 ticks give 30 frames in both movies: the display's single picture counts again on
        // each tick.
        EXPECT_EQ(movie.stream("video")->frameCount, 30);
    }
}

TEST_F(MultiTrackVideoRecorderTest, AFailedTrackTakesNoMoreFrames) {
    // A 1-pixel frame cannot be encoded: the track fails for the rest of the recording.
    recorder.start(dir.path(), {{"tiny", "Tiny"}}, 30, RecordingQuality::proRes422, provider);
    latest["tiny"] = test::syntheticFrame(1, 1, 0);
    recorder.appendFrames(1.0);
    // A size that can be encoded, so the empty result below comes from the earlier failure and not
    // from this frame.
    latest["tiny"] = test::syntheticFrame(64, 64, 1);
    recorder.appendFrames(1.1);
    EXPECT_TRUE(stopAndWait().empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "video-Tiny.mov"));
}

TEST_F(MultiTrackVideoRecorderTest, AnEmptySelectionRecordsNothing) {
    recorder.start(dir.path(), {}, 30, RecordingQuality::hevcHigh, provider);
    EXPECT_TRUE(recorder.isRecording());
    recorder.appendFrames(1.0);
    EXPECT_TRUE(stopAndWait().empty());
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace qm
