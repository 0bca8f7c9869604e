#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "SyntheticMedia.h"
#include "outputs/StreamEncoderPool.h"
#include "outputs/StreamFeeds.h"
#include "outputs/StreamSession.h"

namespace qm {
namespace {

constexpr int kFps = 30;

StreamVideoSettings smallVideo(std::int64_t bitrate = 300'000) {
    StreamVideoSettings video;
    video.width = 160;
    video.height = 90;
    video.bitrate = bitrate;
    video.fps = kFps;
    video.keyFrameIntervalSeconds = 1;
    return video;
}

Frame frameAt(int index) {
    return Frame{test::syntheticFrame(160, 90, index), 10.0 + static_cast<double>(index) / kFps};
}

std::unique_ptr<SharedVideoEncoder::Subscription> subscribed(StreamEncoderPool& pool,
                                                             const StreamVideoSettings& video) {
    auto subscription = pool.subscribe(video);
    EXPECT_TRUE(subscription) << subscription.error();
    return subscription ? std::move(*subscription) : nullptr;
}

struct Taken {
    std::vector<double> times;
    std::vector<bool> keys;
    std::int64_t dropped = 0;
};

Taken take(SharedVideoEncoder::Subscription& subscription) {
    std::vector<SharedVideoEncoder::Packet> packets;
    Taken taken;
    taken.dropped = subscription.takePackets(packets);
    for (const auto& p : packets) {
        taken.times.push_back(p.time);
        taken.keys.push_back((p.packet->flags & AV_PKT_FLAG_KEY) != 0);
    }
    return taken;
}

TEST(StreamEncoderPool, StreamsAtEqualSettingsShareOneEncoderForAsLongAsOneOfThemRuns) {
    StreamEncoderPool pool;
    auto first = subscribed(pool, smallVideo());
    auto second = subscribed(pool, smallVideo());
    EXPECT_EQ(pool.encoderCount(), 1);
    // The codec thread policy counts the shared encoder once.
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    EXPECT_EQ(CodecThreadPolicy::scalerThreads(), CodecThreadPolicy::threadsFor(cores, 1));
    auto other = subscribed(pool, smallVideo(400'000));
    EXPECT_EQ(pool.encoderCount(), 2);
    other.reset();
    first.reset();
    EXPECT_EQ(pool.encoderCount(), 1);
    second.reset();
    EXPECT_EQ(pool.encoderCount(), 0);
    // A later stream at those settings gets a new encoder.
    auto again = subscribed(pool, smallVideo());
    EXPECT_EQ(pool.encoderCount(), 1);
}

TEST(StreamEncoderPool, SettingsTheEncoderCannotTakeAreRefused) {
    StreamEncoderPool pool;
    auto video = smallVideo();
    video.width = 0;
    EXPECT_FALSE(pool.subscribe(video));
    EXPECT_EQ(pool.encoderCount(), 0);
}

TEST(SharedVideoEncoder, AFrameOfferedByEveryStreamIsEncodedOnceAndReachesEach) {
    StreamEncoderPool pool;
    auto first = subscribed(pool, smallVideo());
    auto second = subscribed(pool, smallVideo());
    for (int i = 0; i < 3; ++i) {
        const auto frame = frameAt(i);
        first->offer(frame);
        second->offer(frame);
    }
    // A frame closer to the last than the frame rate allows, and an older one.
    first->offer(Frame{test::syntheticFrame(160, 90, 9), 10.0 + 2.5 / kFps});
    second->offer(frameAt(1));

    const auto a = take(*first);
    const auto b = take(*second);
    ASSERT_EQ(a.times.size(), 3u);
    EXPECT_EQ(a.times, b.times);
    EXPECT_EQ(a.keys, b.keys);
    EXPECT_TRUE(a.keys.front());
    EXPECT_NEAR(a.times[2], 10.0 + 2.0 / kFps, 1e-3);
    EXPECT_EQ(a.dropped + b.dropped, 0);
}

TEST(SharedVideoEncoder, AStreamThatJoinsARunningEncoderStartsWithTheNextPictureAsAKeyFrame) {
    StreamEncoderPool pool;
    auto first = subscribed(pool, smallVideo());
    for (int i = 0; i < 5; ++i) first->offer(frameAt(i));
    take(*first);

    auto late = subscribed(pool, smallVideo());
    late->offer(frameAt(5));
    const auto joined = take(*late);
    ASSERT_EQ(joined.times.size(), 1u);
    EXPECT_TRUE(joined.keys.front());
    EXPECT_NEAR(joined.times.front(), frameAt(5).presentationTime, 1e-3);
    EXPECT_EQ(joined.dropped, 0);
    // The stream already running gets the same picture.
    EXPECT_EQ(take(*first).times, joined.times);
}

TEST(SharedVideoEncoder, AStreamThatFallsBehindSkipsToAKeyFrameWhileTheOtherMissesNothing) {
    StreamEncoderPool pool;
    auto keeping = subscribed(pool, smallVideo());
    auto behind = subscribed(pool, smallVideo());
    std::vector<double> kept;
    // Two key-frame intervals; `behind` is handed every frame too but takes nothing until the end.
    const int frames = 2 * kFps + 5;
    for (int i = 0; i < frames; ++i) {
        keeping->offer(frameAt(i));
        behind->offer(frameAt(i));
        const auto taken = take(*keeping);
        EXPECT_EQ(taken.dropped, 0);
        kept.insert(kept.end(), taken.times.begin(), taken.times.end());
    }
    EXPECT_EQ(kept.size(), static_cast<std::size_t>(frames));

    const auto late = take(*behind);
    ASSERT_FALSE(late.times.empty());
    EXPECT_TRUE(late.keys.front());
    EXPECT_NEAR(late.times.front(), frameAt(2 * kFps).presentationTime, 1e-3);
    EXPECT_EQ(late.dropped + static_cast<std::int64_t>(late.times.size()), frames);
}

// A stream whose sending stalls is handed nothing: its session's newest-only feed drops the
// frames (and counts them) while the other stream's offers fill its queue. When it comes back
// with what its feed kept, each picture it lost counts once, in the feed or in the queue.
TEST(SharedVideoEncoder, APictureAStalledStreamLosesIsCountedOnce) {
    struct Case {
        int stalledFrames;
        std::int64_t feedDrops;
        std::int64_t queueDrops;
    };
    // 31 frames: the feed keeps 29 and 30, and 29 went with the queue at key frame 30. 65: the
    // feed keeps 63 and 64, both queued after key frame 60.
    for (const auto& c : {Case{kFps + 1, kFps - 1, 1}, Case{2 * kFps + 5, 2 * kFps + 3, 0}}) {
        SCOPED_TRACE(c.stalledFrames);
        StreamEncoderPool pool;
        auto keeping = subscribed(pool, smallVideo());
        auto stalled = subscribed(pool, smallVideo());
        StreamFeeds feed(StreamSession::kVideoFeedCapacity, 1);
        std::int64_t feedDrops = 0;
        for (int i = 0; i < c.stalledFrames; ++i) {
            keeping->offer(frameAt(i));
            take(*keeping);
            if (feed.yieldVideo(frameAt(i))) ++feedDrops;
        }
        for (std::size_t i = 0; i < StreamSession::kVideoFeedCapacity; ++i)
            stalled->offer(std::get<Frame>(*feed.next()));
        const auto sent = take(*stalled);
        EXPECT_EQ(feedDrops, c.feedDrops);
        EXPECT_EQ(sent.dropped, c.queueDrops);
        EXPECT_LE(feedDrops + sent.dropped, c.stalledFrames);
    }
}

}  // namespace
}  // namespace qm
