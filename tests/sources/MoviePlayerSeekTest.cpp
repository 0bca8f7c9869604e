#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>

#include "IndexedClip.h"
#include "LockedManualMainQueue.h"
#include "TempDir.h"
#include "WaitUntil.h"
#include "sources/MoviePlayer.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

constexpr int kRate = 30;
constexpr int kKeyFrameInterval = 15;
const test::IndexedClipShape kShape{.frames = 60,
                                    .frameRate = kRate,
                                    .width = 128,
                                    .height = 72,
                                    .keyFrameInterval = kKeyFrameInterval};

struct Container {
    const char* name;
    const char* file;
    test::IndexedMovieFormat format;
};

const Container kContainers[] = {
    {"MP4WithBFrames", "b.mp4", {"mp4", "libx264", 2}},
    {"Matroska", "clip.mkv", {"matroska", "libx264", 2}},
    {"TransportStream", "plain.ts", {"mpegts", "libx264", 0}},
    {"TransportStreamWithBFrames", "b.mts", {"mpegts", "libx264", 2}},
    // Packs small enough that each of these tiny pictures begins one with its time stamp, as
    // pictures of a full size do.
    {"ProgramStream", "clip.mpg", {"mpeg", "mpeg2video", 2, "packetsize=512"}},
    {"WebM", "clip.webm", {"webm", "libvpx", 0}},
};

void PrintTo(const Container& container, std::ostream* out) { *out << container.name; }

class MoviePlayerSeekTest : public ::testing::TestWithParam<Container> {
  protected:
    static void SetUpTestSuite() {
        folder_ = new test::TempDir;
        for (const auto& c : kContainers) {
            ASSERT_TRUE(test::writeIndexedMovie(*folder_ / c.file, c.format, kShape)) << c.name;
        }
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    std::filesystem::path clip() const { return *folder_ / GetParam().file; }

    // The next picture the player hands out at its position; none within `limit`.
    std::optional<Frame> nextPicture(MoviePlayer& player, std::chrono::milliseconds limit = 10s) {
        std::optional<Frame> frame;
        test::waitUntil([&] { return (frame = player.copyNewFrame(player.currentTime())); }, limit);
        return frame;
    }

    static inline test::TempDir* folder_ = nullptr;
    ManualHostClock clock_;
    test::LockedManualMainQueue queue_{clock_};
};

TEST_P(MoviePlayerSeekTest, ASeekShowsThePictureAtItsTargetAndPlaysOn) {
    MoviePlayer player(clock_, queue_);
    player.replaceItem(clip());
    // On key frames (every half second) and between them, backward and forward, the last one
    // in the final key frame's group.
    const double targets[] = {1.95, 0.25, 1.5, 0.3, 1.25, 0.0, 0.75, 1.0, 0.5, 1.2, 0.05};
    for (const double target : targets) {
        SCOPED_TRACE(target);
        player.pause();
        player.seek(target);
        const auto shown = nextPicture(player);
        ASSERT_TRUE(shown) << "frozen after the seek";
        EXPECT_EQ(test::indexShownBy(*shown->pixelBuffer), int(std::floor(target * kRate + 1e-6)));
        EXPECT_DOUBLE_EQ(player.currentTime(), target);

        player.play();
        clock_.advance(3.0 / kRate);
        const auto later = nextPicture(player);
        ASSERT_TRUE(later) << "frozen after the target was shown";
        EXPECT_GT(test::indexShownBy(*later->pixelBuffer), test::indexShownBy(*shown->pixelBuffer));
    }
}

// A recording that begins inside a group of pictures has nothing to show before its first key
// frame: opening and seeking to its start show that key frame's picture and play on from it.
TEST(MoviePlayerCutStreamTest, AStreamCutInsideAGroupShowsItsFirstWholePicture) {
    test::TempDir folder;
    const auto whole = folder / "whole.ts";
    ASSERT_TRUE(test::writeIndexedMovie(whole, {"mpegts", "libx264", 2}, kShape));
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const auto cut = folder / "cut.ts";
    constexpr std::size_t kPacket = 188;
    std::ofstream(cut, std::ios::binary) << bytes.substr(kPacket * 10);  // a few pictures in

    ManualHostClock clock;
    test::LockedManualMainQueue queue{clock};
    MoviePlayer player(clock, queue);
    player.replaceItem(cut);
    for (const double target : {-1.0, 0.0, 0.02}) {
        SCOPED_TRACE(target);
        if (target >= 0) player.seek(target);
        std::optional<Frame> shown;
        ASSERT_TRUE(test::waitUntil(
            [&] { return (shown = player.copyNewFrame(player.currentTime())).has_value(); }));
        EXPECT_EQ(test::indexShownBy(*shown->pixelBuffer), kKeyFrameInterval);
        EXPECT_DOUBLE_EQ(player.currentTime(), shown->presentationTime);
    }
    player.play();
    clock.advance(3.0 / kRate);
    std::optional<Frame> later;
    ASSERT_TRUE(test::waitUntil(
        [&] { return (later = player.copyNewFrame(player.currentTime())).has_value(); }));
    EXPECT_GT(test::indexShownBy(*later->pixelBuffer), kKeyFrameInterval);
}

INSTANTIATE_TEST_SUITE_P(Containers, MoviePlayerSeekTest, ::testing::ValuesIn(kContainers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm
