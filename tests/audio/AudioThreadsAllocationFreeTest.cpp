/*
 * Runs audio code on threads of its own while the main thread keeps changing settings, and expects
 * the probe to count no allocation, release or mutex on the audio side. countWhileChanging() is
 * the common frame: it warms up, takes the counters on the audio threads before and after the
 * counted blocks, and adds up the differences. The tests put a single channel, the whole program
 * mix and a system audio channel with three streams into it. Each also checks how many frames came
 * out, since code that did nothing would pass the count as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <iostream>
#include <memory>
#include <thread>

#include "AudioTestSignals.h"
#include "FakeAudioSystem.h"
#include "MixerEngineFixture.h"
#include "RealtimeProbe.h"
#include "WavFile.h"
#include "audio/AudioTrackProcessor.h"
#include "audio/SystemAudioChannel.h"

// The audio threads' steady state neither allocates, frees nor takes a mutex, however the main
// thread changes settings meanwhile.

namespace qm {
namespace {

constexpr int warmUpBlocks = 50;  // converters and filters settle their buffers
constexpr int countedBlocks = 1000;
// The audio thread lets no more blocks than this pass between two changes of the main thread.
constexpr int blocksPerChange = 10;

// Runs `block(t, i)` on `threads` threads of their own (t = 0..threads-1), first for the warm-up
// and then for the counted blocks, while the main thread calls `change(n)` over and over; returns
// what the audio threads did together during the counted blocks.
template <class Block, class Change>
test::RealtimeCounts countWhileChanging(int threads, Block&& block, Change&& change) {
    // The two atomics tie the sides together: changes tells the audio threads how far the main
    // thread has come, and running tells the main thread when to stop.
    std::atomic<int> changes{0};
    std::atomic<int> running{threads};
    // Each thread writes a slot of its own, and the slots are read after the join, so no lock is
    // needed.
    std::vector<test::RealtimeCounts> counted(static_cast<std::size_t>(threads));
    std::vector<std::thread> audio;
    for (int t = 0; t < threads; ++t) {
        audio.emplace_back([&, t] {
            for (int i = 0; i < warmUpBlocks; ++i) block(t, i);
            // The counters are read on the audio thread itself and after the warm-up, so neither
            // starting the thread nor the first blocks count.
            const test::RealtimeCounts before = test::realtimeCounts();
            for (int i = 0; i < countedBlocks; ++i) {
                // Block 25, for example, waits until two changes are done. Without this a fast
                // audio thread could finish before the main thread had changed much. The wait is
                // inside the counted stretch, so it spins and yields instead of using a condition
                // variable, which would take a mutex.
                while (changes.load(std::memory_order_acquire) < i / blocksPerChange)
                    std::this_thread::yield();
                block(t, warmUpBlocks + i);
            }
            counted[static_cast<std::size_t>(t)] = test::realtimeCounts() - before;
            running.fetch_sub(1, std::memory_order_release);
        });
    }
    // Changes go on until the last audio thread is done, so how many there are varies from run to
    // run. The threads wait for the first 99, so there are never fewer.
    for (int n = 0; running.load(std::memory_order_acquire) > 0; ++n) {
        change(n);
        changes.store(n + 1, std::memory_order_release);
    }
    for (auto& thread : audio) thread.join();
    test::RealtimeCounts total;
    for (const auto& counts : counted) {
        total = {total.news + counts.news, total.mallocs + counts.mallocs,
                 total.frees + counts.frees, total.locks + counts.locks,
                 total.lockWaits + counts.lockWaits};
    }
    return total;
}

template <class Block, class Change>
test::RealtimeCounts countWhileChanging(Block&& block, Change&& change) {
    return countWhileChanging(
        1, [&](int, int i) { block(i); }, std::forward<Change>(change));
}

// lockWaits is checked beside locks, so neither taking a mutex nor waiting for one passes.
void expectNothingCounted(const test::RealtimeCounts& counts) {
    EXPECT_EQ(counts.news, 0u);
    EXPECT_EQ(counts.mallocs, 0u);
    EXPECT_EQ(counts.frees, 0u);
    EXPECT_EQ(counts.locks, 0u);
    EXPECT_EQ(counts.lockWaits, 0u);
    // Where the C allocator is not counted, zero mallocs and frees prove nothing, and the output
    // says so.
    if (!test::countsCAllocator()) std::cout << "(the C allocator is not counted here)\n";
}

// Every filter kind, every section of the equaliser active, tuned by `n`.
std::vector<AudioFilterConfig> everyFilter(std::vector<AudioFilterConfig> configs, int n) {
    // The configs are made once and then handed back in, so later calls retune the same filters
    // instead of making new ones. The indices below rely on the order of allAudioFilterKinds() and
    // on there being at least five kinds.
    if (configs.empty()) {
        for (AudioFilterKind kind : allAudioFilterKinds())
            configs.push_back(AudioFilterConfig::make(kind));
    }
    // The step runs from 0 to 7 and starts again, so the values keep moving but stay in a small
    // range: hpfHz goes from 60 to 67.
    const double step = n % 8;
    configs[0].params = {
        {"hpfHz", 60 + step}, {"lowGain", 3 - step / 2}, {"midGain", -2}, {"highGain", 2}};
    configs[1].params = {{"threshold", -18 - step}, {"makeupDb", step / 4}};
    // The second filter is off in one change out of seven, so switching a filter off and on is
    // covered too.
    configs[1].enabled = n % 7 != 3;
    configs[2].params = {{"ceilingDb", -1 - step / 4}};
    configs[3].params = {{"threshold", -80}, {"releaseMs", 100 + 10 * step}};
    configs[4].params = {{"strength", 0.5 + step / 20}};
    return configs;
}

// Drains up to 2048 frames of a feed, as a render thread would.
void drain(AudioLiveFeed& feed) {
    // The arrays are static, so draining allocates nothing, and each thread has its own pair.
    static thread_local std::array<float, 2048> left, right;
    // Asking for no more than the ring holds keeps the render from running dry, and the cap is the
    // size of the arrays.
    const auto frames = std::min<std::int64_t>(feed.ring().fill(), 2048);
    feed.render(left.data(), right.data(), frames);
}

TEST(AudioThreadsAllocationFreeTest,
     AChannelWithTwoBusesATapAndEveryFilterWhileTheMainThreadRetunes) {
    struct Case {
        const char* name;
        enum { captured, pushedCommon, pushedMono44k } input;
        std::uint32_t framesPerBlock;
    };
    // The cases differ in the way in: an interleaved capture, a block that already has the common
    // format, and one that has to be resampled and spread to two channels.
    const Case cases[] = {
        {"a capture's interleaved 48 kHz stereo", Case::captured, 480},
        {"a pushed block of the common format", Case::pushedCommon, 1024},
        {"a pushed 44.1 kHz mono block, resampled", Case::pushedMono44k, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SteadyHostClock clock;
        AudioTrackProcessor channel("mic", "Mic", clock);
        auto configs = everyFilter({}, 0);
        channel.filterChain().setConfigs(configs);
        const auto busA = channel.monitorFeed("monitor.a");
        const auto busB = channel.monitorFeed("monitor.b");
        const auto program = channel.programFeedHandle();
        std::atomic<std::uint64_t> tapped{0};
        // A tap that owns something, as the recorder's does, so that a copy or a last release
        // on the audio thread would show.
        auto tapOwning = [&tapped](int generation) {
            return [&tapped, token = std::make_shared<int>(generation)](
                       const PcmBuffer& block, double) { tapped.fetch_add(block.frameLength()); };
        };
        channel.setRecordTap(tapOwning(0));

        const AudioFormat mono44k{44100, 1, SampleType::float32, false};
        const PcmBuffer common = test::makeBlock(c.framesPerBlock, test::sine(440, 0.3));
        const PcmBuffer mono =
            test::makeBlock(c.framesPerBlock, test::sine(440, 0.3, 44100), 0, mono44k);
        // The input is laid out before the threads start, so that the audio side has nothing to
        // build.
        std::vector<float> interleaved(2 * c.framesPerBlock);
        for (std::uint32_t i = 0; i < c.framesPerBlock; ++i)
            interleaved[2 * i] = interleaved[2 * i + 1] = common.floatChannel(0)[i];

        const auto counts = countWhileChanging(
            [&](int i) {
                switch (c.input) {
                    case Case::captured:
                        // The size is in bytes, four to a float sample. The time moves on by the
                        // length of a block, 0.01 s for 480 frames, as an unbroken capture would.
                        channel.ingestCaptured({48000, 2, SampleType::float32, true},
                                               interleaved.data(), interleaved.size() * 4,
                                               10.0 + i * double(c.framesPerBlock) / 48000);
                        break;
                    case Case::pushedCommon:
                        channel.ingestPCMBuffer(common);
                        break;
                    case Case::pushedMono44k:
                        channel.ingestPCMBuffer(mono);
                        break;
                }
                // Emptying the three feeds after each block keeps their rings from filling; the
                // overflow check at the end relies on it for the program feed.
                for (auto* feed : {program.get(), busA.get(), busB.get()}) drain(*feed);
            },
            [&](int n) {
                configs = everyFilter(std::move(configs), n);
                channel.filterChain().setConfigs(configs);
                channel.level = 0.5f + float(n % 5) / 10;
                channel.applyGains(false);
                // The tap is replaced at every 13th change, so old ones are released while the
                // audio thread may be using them. A third bus comes at n = 0, 17, 34 and goes at
                // 8, 25, 42, so the set of feeds changes under the audio thread as well.
                if (n % 13 == 0) channel.setRecordTap(tapOwning(n));
                if (n % 17 == 0) channel.monitorFeed("monitor.c");
                if (n % 17 == 8) channel.removeMonitorFeed("monitor.c");
            });
        expectNothingCounted(counts);
        const double blocks = warmUpBlocks + countedBlocks;
        // 1050 blocks of 1024 frames at 44.1 kHz come to about 1,170,286 frames at 48 kHz. The
        // tolerance of 64 leaves room for what the resampler still holds.
        const double expected = c.input == Case::pushedMono44k
                                    ? blocks * c.framesPerBlock * 48000 / 44100
                                    : blocks * c.framesPerBlock;
        EXPECT_NEAR(double(tapped.load()), expected, 64);
        EXPECT_EQ(program->ring().overflows(), 0);
    }
}

class AudioThreadsAllocationFreeMixTest : public test::MixerEngineFixture {};

TEST_F(AudioThreadsAllocationFreeMixTest,
       TheProgramMixOfEightFeedsAndASoundEffectWhileTheMainThreadMixes) {
    std::vector<AudioTrackProcessor*> channels;
    for (int i = 0; i < 8; ++i) {
        const std::string id = "ch" + std::to_string(i);
        channels.push_back(&addPushed(id));
        engine_->addFilter(AudioFilterKind::compressor, id);
    }
    const std::array sounds{dataDir_.path() / "a.wav", dataDir_.path() / "b.wav"};
    // Both sounds last two seconds. The second is mono at 44.1 kHz, so starting it also means
    // converting it, which is left to the main thread.
    test::writeWav(sounds[0], 48000, 2, 96000, test::sine(660, 0.4));
    test::writeWav(sounds[1], 44100, 1, 88200, test::sine(880, 0.4, 44100));
    engine_->playSoundEffect(sounds[0], 1.0f, 0.01, 0.01);
    ASSERT_TRUE(engine_->sfxPlaying());

    std::atomic<std::uint64_t> heard{0};
    std::atomic<float> loudest{0};
    engine_->sinks().setProgramAudioSink([&](const PcmBuffer& block, double) {
        heard.fetch_add(block.frameLength());
        const float level = float(test::rms(block.floatChannel(0), block.frameLength()));
        // The sink runs on the one audio thread and nothing else writes this value, so a separate
        // load and store are enough.
        if (level > loudest.load()) loudest.store(level);
    });
    auto streamOwning = [](int generation) {
        return [token = std::make_shared<int>(generation)](const PcmBuffer&, double) {};
    };
    engine_->sinks().setStreamAudioSink(streamOwning(0));
    const PcmBuffer tone = test::makeBlock(1024, test::sine(440, 0.1));

    const auto counts = countWhileChanging(
        [&](int) {
            // Feeding the channels, ticking the clock and delivering happen in this order on one
            // thread, so each round brings exactly one block of 1024 frames to the sink, and the
            // total below can be checked for equality.
            for (auto* channel : channels) channel->ingestPCMBuffer(tone);
            mixClock_->tick(1024);
            engine_->deliverProgramBlocks();
        },
        [&](int n) {
            // Successive changes go round the eight channels, so each one is retuned while it is
            // being mixed.
            const std::string id = "ch" + std::to_string(n % 8);
            engine_->setLevel(id, 0.5f + float(n % 4) / 8);
            engine_->setProgramMasterGain(0.75f + float(n % 3) / 8);
            const Uuid filter = engine_->channelFilters().at(id).front().id;
            engine_->setFilterParam("threshold", -20.0 - n % 10, filter, id);
            if (n % 11 == 0) engine_->sinks().setStreamAudioSink(streamOwning(n));
            // The sounds take turns: a.wav at n = 0, b.wav at 50, a.wav again at 100. A new one
            // may cut the one before while the audio thread is mixing it.
            if (n % 50 == 0) engine_->playSoundEffect(sounds[(n / 50) % 2], 1.0f, 0.01, 0.01);
        });
    expectNothingCounted(counts);
    EXPECT_EQ(heard.load(), std::uint64_t(warmUpBlocks + countedBlocks) * 1024);
    // Guards against a mix that allocates nothing because it is silent.
    EXPECT_GT(loudest.load(), 0.05f);
}

TEST(AudioThreadsAllocationFreeTest,
     ASystemAudioChannelOfThreeStreamsDeliveringAtOnceWhileTheMainThreadRefreshes) {
    constexpr int streams = 3;
    constexpr std::uint32_t framesPerDelivery = 1024;
    ManualHostClock clock;
    // The channel owns the streams; these plain pointers are for making them deliver by hand.
    std::vector<test::FakeCaptureStream*> made;
    SystemAudioChannel channel(
        "sysaudio", "System Audio", {},
        [&made] {
            auto stream = std::make_unique<test::FakeCaptureStream>();
            made.push_back(stream.get());
            return stream;
        },
        clock);
    std::atomic<std::uint64_t> tapped{0};
    std::atomic<std::uint64_t> summed{0};
    channel.setRecordTap([&](const PcmBuffer& block, double) {
        tapped.fetch_add(block.frameLength());
        const float* left = block.floatChannel(0);
        // 0.375 is three times 0.125, and both are exact in binary, so a frame that sums all three
        // streams can be found with a plain comparison.
        summed.fetch_add(std::uint64_t(std::count(left, left + block.frameLength(), 0.375f)));
    });
    const auto program = channel.programFeedHandle();
    auto playing = [](std::uint32_t count) {
        std::vector<PlayingStream> list;
        for (std::uint32_t i = 1; i <= count; ++i)
            list.push_back({i, 0, "app" + std::to_string(i), "App", false});
        return list;
    };
    channel.start();
    channel.refreshStreams(playing(streams));
    ASSERT_EQ(made.size(), std::size_t(streams));
    // A copy, because the main thread adds to the first list whenever a fourth stream starts,
    // which could move its storage while the audio threads read it.
    const std::vector<test::FakeCaptureStream*> delivering(made.begin(), made.end());
    const std::vector<float> samples(2 * framesPerDelivery, 0.125f);
    // The streams deliver side by side, none more than one delivery ahead of another, so that
    // every block sums all three.
    std::array<std::atomic<int>, streams> delivered{};

    const auto counts = countWhileChanging(
        streams,
        [&](int t, int i) {
            // Round i begins only when the three streams have finished the rounds before it.
            for (const auto& other : delivered) {
                while (other.load(std::memory_order_acquire) < i) std::this_thread::yield();
            }
            delivering[static_cast<std::size_t>(t)]->deliver(samples);
            delivered[static_cast<std::size_t>(t)].store(i + 1, std::memory_order_release);
            // One thread does the draining, so the ring has a single reader.
            if (t == 0) drain(*program);
        },
        [&](int n) {
            // A fourth stream starts and ends; the three go on.
            channel.refreshStreams(playing(n % 7 == 3 ? streams + 1 : streams));
        });
    // The fourth stream comes at n = 3, 10, 17 and is gone again one change later. It never
    // delivers, so it can hold the mix back but adds nothing to it.
    expectNothingCounted(counts);
    // The last change may have left the fourth stream in place, so the list is set back to three
    // before counting.
    channel.refreshStreams(playing(streams));
    EXPECT_EQ(channel.monitoredStreamCount(), std::size_t(streams));
    // What a joining fourth stream holds back, at most the jitter target and a block, is still
    // in the rings.
    const std::uint64_t total = std::uint64_t(warmUpBlocks + countedBlocks) * framesPerDelivery;
    EXPECT_LE(tapped.load(), total);
    EXPECT_GE(tapped.load(),
              total - PlayingStreamMix::lagFrames - 2 * PlayingStreamMix::blockFrames);
    // Equal totals mean that no frame went out with one of the three streams missing.
    EXPECT_EQ(summed.load(), tapped.load());
}

}  // namespace
}  // namespace qm
