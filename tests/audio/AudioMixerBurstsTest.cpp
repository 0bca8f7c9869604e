#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "MixerEngineFixture.h"

namespace qm {
namespace {

constexpr std::int64_t pieceFrames = 16384;  // what one read of a sound server's stream holds
constexpr std::int64_t lateFrames = 960;     // every other burst comes 20 ms late

// A capture source with a fixed latency hands over its whole latency at once, however little the
// stream asks for: the mixer must hold every burst until the next one comes.
class AudioMixerBurstsTest : public test::MixerEngineFixture {
  protected:
    // Frame i of the source: exact in float through the mix, and never silent.
    static float sample(std::int64_t i) { return float(i + 1) / float(1 << 22); }

    // Renders `frames` of the program in 10 ms cycles while `stream` hands over `burst` frames
    // at a time; returns the left side of the program tap.
    std::vector<float> hear(test::FakeCaptureStream& stream, std::int64_t burst,
                            std::int64_t frames) {
        std::vector<float> heard;
        engine_->sinks().setProgramAudioSink([&heard](const PcmBuffer& block, double) {
            heard.insert(heard.end(), block.floatChannel(0),
                         block.floatChannel(0) + block.frameLength());
        });
        std::int64_t delivered = 0;
        for (std::int64_t rendered = 0; rendered < frames; rendered += 480) {
            while (delivered + (delivered / burst % 2 == 1 ? lateFrames : 0) <= rendered) {
                for (std::int64_t at = 0; at < burst; at += pieceFrames) {
                    std::vector<float> piece(std::size_t(std::min(pieceFrames, burst - at)));
                    for (std::size_t j = 0; j < piece.size(); ++j)
                        piece[j] = sample(delivered + at + std::int64_t(j));
                    stream.deliver(piece, 48000, 1);
                }
                delivered += burst;
            }
            mixClock_->tick(480);
            engine_->deliverProgramBlocks();
        }
        engine_->sinks().setProgramAudioSink({});
        return heard;
    }

    // Expects the source from its first frame on, at `gain`, every frame once and in order after
    // the opening fade-in; returns the frame of the program at which it starts.
    static std::size_t expectWholeAndInOrder(const std::vector<float>& heard, float gain) {
        // The fade-in silences the first frame played; no frame of the source is 0.
        const auto firstSound =
            std::find_if(heard.begin(), heard.end(), [](float x) { return x != 0; });
        const auto begin = std::size_t(firstSound - heard.begin()) - 1;
        if (firstSound == heard.end() || begin + AudioJitterBuffer::fadeFrames >= heard.size()) {
            ADD_FAILURE() << "the source is never heard";
            return heard.size();
        }
        std::size_t wrong = 0, firstWrong = 0;
        for (std::size_t j = begin + AudioJitterBuffer::fadeFrames; j < heard.size(); ++j) {
            if (heard[j] == gain * sample(std::int64_t(j - begin))) continue;
            if (wrong++ == 0) firstWrong = j - begin;
        }
        EXPECT_EQ(wrong, 0u) << "of " << heard.size() - begin << " frames heard, from frame "
                             << firstWrong;
        return begin;
    }

    void expectNothingDropped(const std::string& id) {
        auto& channel = *engine_->channel(id);
        EXPECT_EQ(channel.programFeed().ring().overflows(), 0);
        EXPECT_EQ(channel.programFeed().ring().trims(), 0);
        EXPECT_EQ(channel.programFeed().ring().underruns(), 0);
        for (const auto& feed : channel.monitorFeeds())
            EXPECT_EQ(feed->ring().capacity(), channel.programFeed().ring().capacity());
    }
};

TEST_F(AudioMixerBurstsTest, EveryBurstIsHeardWholeAndInOrderAndSmallOnesAddNoLatency) {
    struct Case {
        double fragmentSeconds;
        std::int64_t firstHeardBy;  // frames of program time
    };
    const Case cases[] = {
        // A microphone: heard as soon as the standard target fill is reached.
        {0.01, AudioLiveFeed::targetFrames + 480 + lateFrames},
        {0.25, 2 * 12000 + lateFrames},  // a network source
        {2.0, 2 * 96000 + lateFrames},   // the sound server's sine source
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fragmentSeconds);
        restart();
        system_.captureFragmentSeconds = c.fragmentSeconds;
        engine_->addInput({1, "net-mic", "Network Mic", 48000, 1});
        const auto burst = std::llround(c.fragmentSeconds * 48000);
        const auto heard =
            hear(*system_.captures.back(), burst, std::max<std::int64_t>(4 * burst, 48000));
        EXPECT_LE(expectWholeAndInOrder(heard, 1.0f), std::size_t(c.firstHeardBy));
        expectNothingDropped("net-mic");
    }
}

TEST_F(AudioMixerBurstsTest, ASourceBackWithALongerLatencyKeepsItsLevelAndIsHeardWhole) {
    engine_->addInput({1, "net-mic", "Network Mic", 48000, 1});
    engine_->setLevel("net-mic", 0.25f);
    auto& stream = *system_.captures.back();
    stream.fail();
    queue_.runDue();
    ASSERT_TRUE(engine_->offlineChannels().contains("net-mic"));

    stream.grantedFragmentSeconds = 2;
    engine_->syncDeviceChannels({{1, "net-mic", "Network Mic", 48000, 1}});
    ASSERT_TRUE(stream.isRunning());
    EXPECT_FLOAT_EQ(engine_->channel("net-mic")->programFeed().gain(), 0.25f);
    queue_.advance(0.4);  // the rebuild that plays the channel's new feeds
    expectWholeAndInOrder(hear(stream, 96000, 4 * 96000), 0.25f);
    expectNothingDropped("net-mic");
}

}  // namespace
}  // namespace qm
