#include <gtest/gtest.h>

#include "MovieProbe.h"
#include "TempDir.h"
#include "outputs/TrimmedMovieExport.h"

namespace qm {
namespace {

// The clip's audio stream appears only part-way through reading it; the export copies what was
// known when the clip was opened and passes over the rest.
TEST(TrimmedMovieExport, AStreamThatAppearsWhileReadingIsLeftOut) {
    test::TempDir dir;
    const auto source = test::testDataDir() / "late-audio.flv";
    const auto destination = dir / "trimmed.mov";

    const auto exported = exportTrimmedMovie(source, destination, 92, 98);
    ASSERT_TRUE(exported) << exported.error().reason;

    const auto movie = test::probeMovie(destination);
    ASSERT_TRUE(movie.readable);
    ASSERT_EQ(movie.streams.size(), 1u);
    EXPECT_EQ(movie.streams[0].codecType, "video");
    // Every frame is a key frame, one a second: 92 s to 97 s, moved to start at 0.
    EXPECT_EQ(test::packetTimes(destination, "v:0"), (std::vector<double>{0, 1, 2, 3, 4, 5}));
}

// Seeking past the end lands on the last key frame; copying from there would export pictures
// from before the range.
TEST(TrimmedMovieExport, ARangePastTheEndFailsAndLeavesNoFile) {
    test::TempDir dir;
    const auto source = test::testDataDir() / "late-audio.flv";
    const auto destination = dir / "trimmed.mov";

    const auto exported = exportTrimmedMovie(source, destination, 5000, 5002);
    ASSERT_FALSE(exported);
    EXPECT_EQ(exported.error().code, TrimExportError::Code::pastTheEnd) << exported.error().reason;
    EXPECT_FALSE(std::filesystem::exists(destination));
}

}  // namespace
}  // namespace qm
