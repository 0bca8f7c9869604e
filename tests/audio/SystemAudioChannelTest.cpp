/*
 * Drives the system-audio channel with fake capture streams and checks the mix it puts out. The
 * channel opens its captures through a factory that notes each fake stream, so a test can deliver
 * samples to it or make it fail, while a tap collects the output of the left channel. The
 * deliveries are steady 0.25 values, so an output sample tells how many streams it contains: 0.25
 * for one, 0.5 for two. The tests cover unequal delivery periods, a stream that pauses and
 * returns, and one that fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "FakeAudioSystem.h"
#include "audio/SystemAudioChannel.h"

namespace qm {
namespace {

// A system-audio channel over fake monitor streams, with every block it processes recorded.
class SystemAudioChannelTest : public ::testing::Test {
  protected:
    SystemAudioChannelTest() {
        // The tap is set before start, so that no block goes by unrecorded. It keeps channel 0
        // only.
        channel_.setRecordTap([this](const PcmBuffer& block, double) {
            for (std::uint32_t i = 0; i < block.frameLength(); ++i) {
                out_.push_back(block.floatChannel(0)[i]);
            }
        });
        channel_.start();
    }

    // Plays streams 1..count, one application each; their captures open in that order.
    void play(std::uint32_t count) {
        // The list is the whole set of playing streams, not an addition. Calling play(2) twice
        // therefore names the same two streams again.
        std::vector<PlayingStream> playing;
        for (std::uint32_t i = 1; i <= count; ++i) {
            playing.push_back({i, 0, "app" + std::to_string(i), "App", false});
        }
        channel_.refreshStreams(playing);
    }
    // Two samples for each frame, as the stream delivers interleaved stereo.
    static std::vector<float> constant(std::size_t frames, float value) {
        return std::vector<float>(2 * frames, value);
    }
    // Compares exactly, which works because 0.25 and its small multiples have exact float values.
    // The range excludes to.
    std::size_t countEqual(std::size_t from, std::size_t to, float value) const {
        return static_cast<std::size_t>(std::count(out_.begin() + from, out_.begin() + to, value));
    }

    ManualHostClock clock_;
    std::vector<test::FakeCaptureStream*> made_;
    SystemAudioChannel channel_{"sysaudio",
                                "System Audio",
                                {},
                                [this] {
                                    // The channel owns the stream and the fixture keeps only a
                                    // plain pointer, in the order of opening. An entry may be used
                                    // only while the channel still holds that stream.
                                    auto stream = std::make_unique<test::FakeCaptureStream>();
                                    made_.push_back(stream.get());
                                    return stream;
                                },
                                clock_};
    std::vector<float> out_;
};

TEST_F(SystemAudioChannelTest, StreamsOfDifferentPeriodsSumByTimeAtTheirOwnRate) {
    struct Case {
        std::vector<std::size_t> periods;  // frames per delivery of each stream
    };
    const Case cases[] = {{{480, 480}}, {{480, 441}}, {{480, 441, 1000}}, {{256, 3000}}};
    constexpr std::size_t totalFrames = 10 * 48000;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.periods));
        // Removes the streams of the case before, so that play opens new ones. The old pointers in
        // made_ are dropped before any can be used again.
        channel_.stop();
        channel_.refreshStreams({});
        channel_.start();
        out_.clear();
        made_.clear();
        play(static_cast<std::uint32_t>(c.periods.size()));
        ASSERT_EQ(made_.size(), c.periods.size());
        // Every stream delivers its periods in time order, each carrying a steady 0.25.
        std::vector<std::size_t> delivered(c.periods.size(), 0);
        // Each round picks the stream whose next period ends first, as real devices would deliver.
        // With periods of 480 and 441, the second stream goes first, ending at 441, then the first
        // at 480, then the second at 882. On a tie the lower index wins. When all streams are
        // done, nextEnd keeps its maximum and the loop ends.
        while (true) {
            std::size_t next = 0;
            std::size_t nextEnd = std::numeric_limits<std::size_t>::max();
            for (std::size_t s = 0; s < c.periods.size(); ++s) {
                if (delivered[s] < totalFrames && delivered[s] + c.periods[s] < nextEnd) {
                    nextEnd = delivered[s] + c.periods[s];
                    next = s;
                }
            }
            if (nextEnd == std::numeric_limits<std::size_t>::max()) break;
            // Cuts the last period so that all streams end on the same frame: 1088 periods of 441
            // make 479808 frames, which leaves 192.
            const std::size_t frames = std::min(c.periods[next], totalFrames - delivered[next]);
            made_[next]->deliver(constant(frames, 0.25f));
            delivered[next] += frames;
        }
        // The subtraction is unsigned, so output longer than the input would wrap to a huge number
        // and fail as well.
        EXPECT_LE(totalFrames - out_.size(), PlayingStreamMix::blockFrames);
        const float expected = 0.25f * static_cast<float>(c.periods.size());
        EXPECT_EQ(countEqual(0, out_.size(), expected), out_.size());
    }
}

TEST_F(SystemAudioChannelTest, AStreamThatFallsSilentCountsAsSilenceAndLinesUpWhenItReturns) {
    play(2);
    ASSERT_EQ(made_.size(), 2u);
    auto both = [this](std::size_t periods) {
        for (std::size_t i = 0; i < periods; ++i) {
            made_[0]->deliver(constant(480, 0.25f));
            made_[1]->deliver(constant(480, 0.25f));
        }
    };
    both(100);  // 1 s
    const std::size_t paused = out_.size();
    // Half a second, 24000 frames, in which only the first stream delivers.
    for (std::size_t i = 0; i < 50; ++i) made_[0]->deliver(constant(480, 0.25f));
    // The first stream goes on alone, at most the jitter target and a block behind.
    EXPECT_GE(out_.size() - paused, 50 * 480 - PlayingStreamMix::lagFrames - 1024);
    // Asks for 19200 of the 24000 frames, not all of them, since the output runs behind and the
    // first blocks can still contain both streams.
    EXPECT_GE(countEqual(paused, out_.size(), 0.25f), 48000 * 4 / 10);
    const std::size_t resumed = out_.size();
    both(100);
    ASSERT_GT(out_.size(), resumed + 48000 / 2);
    // In the last half second all samples hold the sum of both streams, so the returning stream
    // has lined up again without gaps. The check above makes sure this window lies after the
    // return.
    EXPECT_EQ(countEqual(out_.size() - 48000 / 2, out_.size(), 0.5f), 48000u / 2);
    // The first stream delivered 100 + 50 + 100 periods, 120000 frames in all, and the pause of
    // the second must not have cost output time.
    EXPECT_LE(250 * 480 - out_.size(), PlayingStreamMix::blockFrames + PlayingStreamMix::lagFrames);
}

TEST_F(SystemAudioChannelTest, AFailedMonitorStreamIsOpenedAgainAtTheNextRefresh) {
    play(2);
    ASSERT_EQ(made_.size(), 2u);
    made_[1]->fail();
    // Names the same two streams again. Only the failed one is opened anew, so made_ grows from
    // two to three, and made_[2] takes the place of made_[1] from here on.
    play(2);
    ASSERT_EQ(made_.size(), 3u);
    EXPECT_EQ(made_[2]->target().playingStreamIndex, 2u);
    EXPECT_EQ(channel_.monitoredStreamCount(), 2u);
    for (int i = 0; i < 20; ++i) {
        made_[0]->deliver(constant(480, 0.25f));
        made_[2]->deliver(constant(480, 0.25f));
    }
    // 20 periods of 480 are 9600 frames, of which at least 8192 must have come out. All of them
    // hold 0.5, so the reopened stream takes part from the first block.
    EXPECT_GE(out_.size(), 8192u);
    EXPECT_EQ(countEqual(0, out_.size(), 0.5f), out_.size());
}

}  // namespace
}  // namespace qm
