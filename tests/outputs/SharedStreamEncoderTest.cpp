/*
 * Streams synthetic pictures and sound through FFmpeg transports to local RTMP servers, then reads
 * back what a server recorded to judge the result. The transports take their encoders from one
 * StreamEncoderPool, whose encoderCount() tells whether streams share an encoder or have their
 * own. The engine tests follow one order: start the destinations, wait until they are live, feed
 * the program, wait for a number of recorded pictures, stop the program, then decode the
 * recording. Two tests drive transports directly instead, one to choose the time stamps and one to
 * change settings between connections.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "QtEvents.h"
#include "RtmpTestServer.h"
#include "SyntheticMedia.h"
#include "base/MainQueue.h"
#include "outputs/FfmpegStreamTransport.h"
#include "outputs/StreamDestinationStore.h"
#include "outputs/StreamingEngine.h"
#include "platform/codec/FfmpegHandles.h"
#include "platform/keychain/InMemoryKeychain.h"

namespace qm {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kFps = 30;

// What libavformat and the H.264 decoder make of a stream the server recorded.
struct Recording {
    // Packets flagged corrupt are not counted, so this can be compared with decodedFrames even
    // when the file ends in the middle of a packet.
    int videoPackets = 0;
    bool startsWithKeyFrame = false;
    int decodedFrames = 0;
    int decodeErrors = 0;
    int width = 0;
    int height = 0;
    // Both times are in seconds, each converted with its own stream's time base so that the two
    // can be compared. They stay empty if no intact packet of that kind was read.
    std::optional<double> firstVideoTime;
    std::optional<double> firstAudioTime;
};

// With a time base of 1/1000, a ts of 1500 becomes 1.5 s.
double seconds(std::int64_t ts, AVRational base) { return static_cast<double>(ts) * av_q2d(base); }

// Null means the file could not be opened, for example because the server has not created it yet.
// Both readers below treat that as an empty recording.
ffmpeg::InputContextPtr openRecording(const std::filesystem::path& file) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) < 0) return nullptr;
    return ffmpeg::InputContextPtr(raw);
}

// The pictures the server has written so far, without decoding them.
int recordedPictures(const std::filesystem::path& file) {
    // Opened anew on each call and read from the start, so the result is the total so far and not
    // the increase since the last call.
    auto input = openRecording(file);
    if (!input) return 0;
    ffmpeg::PacketPtr packet(av_packet_alloc());
    int pictures = 0;
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        const auto type = input->streams[packet->stream_index]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && !(packet->flags & AV_PKT_FLAG_CORRUPT)) ++pictures;
        // The one packet is reused for every read, so its data has to be released before the next.
        av_packet_unref(packet.get());
    }
    return pictures;
}

// Reads and decodes what the server has written so far; a packet cut off at the end is left out.
Recording readRecording(const std::filesystem::path& file) {
    Recording r;
    auto input = openRecording(file);
    if (!input) return r;
    // Stays null until the first intact picture arrives; the flush at the end is skipped if none
    // did.
    ffmpeg::CodecContextPtr decoder;
    ffmpeg::PacketPtr packet(av_packet_alloc());
    ffmpeg::FramePtr frame(av_frame_alloc());
    // Takes every picture the decoder has ready. EAGAIN means it wants another packet and EOF that
    // the flush is complete; any other code counts as one error and ends this round.
    auto drain = [&] {
        for (;;) {
            const int rc = avcodec_receive_frame(decoder.get(), frame.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            if (rc < 0) {
                ++r.decodeErrors;
                return;
            }
            ++r.decodedFrames;
            r.width = frame->width;
            r.height = frame->height;
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        const AVStream& stream = *input->streams[packet->stream_index];
        const bool corrupt = (packet->flags & AV_PKT_FLAG_CORRUPT) != 0;
        if (!corrupt && stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO && !r.firstAudioTime) {
            r.firstAudioTime = seconds(packet->pts, stream.time_base);
        }
        if (!corrupt && stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (!decoder) {
                // Set up at the first picture from the stream's parameters, which carry the H.264
                // configuration that the packets themselves need not repeat.
                decoder.reset(avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264)));
                avcodec_parameters_to_context(decoder.get(), stream.codecpar);
                // With several frame threads, an error could surface packets after the one that
                // caused it.
                decoder->thread_count = 1;
                // Leaves videoPackets at 0, so expectValidStream() fails on the result.
                if (avcodec_open2(decoder.get(), nullptr, nullptr) < 0) return r;
                r.startsWithKeyFrame = (packet->flags & AV_PKT_FLAG_KEY) != 0;
                r.firstVideoTime = seconds(packet->pts, stream.time_base);
            }
            ++r.videoPackets;
            // Draining after each packet keeps the decoder ready for input; a full one would
            // refuse the next packet, and that would count as a decode error.
            if (avcodec_send_packet(decoder.get(), packet.get()) < 0) ++r.decodeErrors;
            drain();
        }
        av_packet_unref(packet.get());
    }
    if (decoder) {
        // A null packet makes the decoder give up the pictures it still holds. Without it
        // decodedFrames could end below videoPackets in a good recording.
        avcodec_send_packet(decoder.get(), nullptr);
        drain();
    }
    return r;
}

// A fatal assertion in here returns from this helper and not from the test that called it, so a
// caller that goes on to use the two times has to check them itself.
void expectValidStream(const Recording& r, int width = kWidth, int height = kHeight) {
    EXPECT_GT(r.videoPackets, 0);
    EXPECT_TRUE(r.startsWithKeyFrame);
    EXPECT_EQ(r.decodeErrors, 0);
    // One picture per packet: a packet whose reference pictures were missing would show up here or
    // as a decode error.
    EXPECT_EQ(r.decodedFrames, r.videoPackets);
    EXPECT_EQ(r.width, width);
    EXPECT_EQ(r.height, height);
    // Sound and picture start together, wherever the stream joined the program.
    ASSERT_TRUE(r.firstVideoTime && r.firstAudioTime);
    EXPECT_LT(std::abs(*r.firstVideoTime - *r.firstAudioTime), 0.5);
}

// Two private servers that record what they receive, and an engine whose transports share one
// encoder pool.
class SharedEncoderStreaming : public ::testing::Test {
  protected:
    // If an assertion fails here, gtest skips the test body but still runs TearDown().
    void SetUp() override {
        test::ensureCoreApplication();
        for (auto& server : servers) {
            server.recordStreams();
            ASSERT_TRUE(server.start()) << server.log();
        }
        // The destinations ask for the `source` resolution, so this canvas gives the 640x360 that
        // expectValidStream() expects by default.
        engine.setCanvasSizeProvider([] { return std::pair{kWidth, kHeight}; });
    }
    void TearDown() override {
        // The source goes first, so that no more pictures or sound reach the engine while its
        // streams stop. A stream the test has already stopped is stopped a second time here.
        program.reset();
        for (const auto& id : started) engine.stop(id);
        // Comes after the stops, so in the frozen case the engine has to let go of a server that
        // does not respond.
        for (auto& server : servers) server.thaw();
    }

    // The key doubles as the name and later finds the recording. It is saved under the new
    // destination's id, which has to happen before start(). Two destinations made with the same
    // videoKbps have equal encoder settings.
    StreamDestination destination(int server, const std::string& key, int videoKbps = 1000) {
        StreamDestination d;
        d.name = key;
        d.serverURL = servers[server].rtmpURL();
        d.quality = {StreamResolution::source, kFps, videoKbps, 128};
        StreamDestinationStore::saveStreamKey(keychain, key, d.id);
        return d;
    }
    void start(const StreamDestination& d) {
        engine.start(d);
        started.push_back(d.id);
    }
    bool waitUntilLive(const StreamDestination& d) {
        return test::processEventsUntil(
            [&] { return engine.state(d.id).kind == StreamState::Kind::live; }, 20);
    }
    // Both callbacks use this fixture's engine, so the program has to be reset before the engine
    // goes. Resetting it is also how a test ends the feed.
    void feedProgram() {
        program = std::make_unique<test::SyntheticProgram>(
            kWidth, kHeight, kFps,
            [this](const Frame& f) { engine.feedVideoMain(f.pixelBuffer, f.presentationTime); },
            [this](const AudioChunk& c) { engine.feedAudio(*c.buffer, c.when); });
    }
    Recording recorded(int server, const std::string& key) {
        return readRecording(servers[server].recording(key));
    }
    int recordedFrames(int server, const std::string& key) {
        return recordedPictures(servers[server].recording(key));
    }
    // Runs the event loop until the server has recorded `frames` pictures of the stream, reading
    // the recording every 200 ms.
    bool waitForFrames(int server, const std::string& key, int frames, double seconds = 30) {
        // Holds the answer once it is true, so a further call of the predicate does not read the
        // file again, and the result does not depend on what processEventsUntil() returns.
        bool reached = false;
        auto next = std::chrono::steady_clock::now();
        test::processEventsUntil(
            [&] {
                // Each reading goes through the whole file, so calls between two readings return
                // at once. The first call reads immediately, because `next` starts at the current
                // time.
                if (reached || std::chrono::steady_clock::now() < next) return reached;
                next = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
                reached = recordedFrames(server, key) >= frames;
                return reached;
            },
            seconds);
        return reached;
    }

    test::RtmpTestServer servers[2];
    QtMainQueue mainQueue;
    InMemoryKeychain keychain;
    std::shared_ptr<StreamEncoderPool> pool = std::make_shared<StreamEncoderPool>();
    // The factory holds its own reference to the pool and hands the same pool to each transport it
    // makes; that is what allows destinations to share an encoder.
    StreamingEngine engine{keychain, mainQueue, [pool = pool] {
                               return std::make_unique<FfmpegStreamTransport>(
                                   FfmpegStreamTransport::Options{}, pool);
                           }};
    std::vector<Uuid> started;
    // Declared last and so destroyed first, before the engine its callbacks use.
    std::unique_ptr<test::SyntheticProgram> program;
};

TEST_F(SharedEncoderStreaming, TwoDestinationsAtEqualSettingsShareOneEncoderAndBothPlay) {
    const auto first = destination(0, "first");
    const auto second = destination(1, "second");
    start(first);
    start(second);
    ASSERT_TRUE(waitUntilLive(first) && waitUntilLive(second));
    feedProgram();
    ASSERT_TRUE(waitForFrames(0, "first", 45) && waitForFrames(1, "second", 45));
    // Read while both streams are live, since a stream that ends gives up its share of the
    // encoder.
    EXPECT_EQ(pool->encoderCount(), 1);
    program.reset();
    for (const auto& [server, key] : {std::pair{0, "first"}, std::pair{1, "second"}}) {
        SCOPED_TRACE(key);
        expectValidStream(recorded(server, key));
    }
}

TEST_F(SharedEncoderStreaming, ADestinationThatJoinsLateStartsWithAKeyFrame) {
    const auto first = destination(0, "first");
    start(first);
    ASSERT_TRUE(waitUntilLive(first));
    feedProgram();
    // Halfway through the encoder's 2 s between key frames.
    ASSERT_TRUE(waitForFrames(0, "first", kFps * 3 / 2));
    const auto second = destination(1, "late");
    start(second);
    ASSERT_TRUE(waitUntilLive(second));
    // With no decode errors in these pictures, nothing that depends on a picture from before the
    // join can have reached the late server.
    ASSERT_TRUE(waitForFrames(1, "late", kFps));
    EXPECT_EQ(pool->encoderCount(), 1);
    program.reset();
    {
        SCOPED_TRACE("late");
        expectValidStream(recorded(1, "late"));
    }
    SCOPED_TRACE("first");
    // The join affects the encoder both streams use, so the stream that was already running has to
    // stay decodable across it.
    expectValidStream(recorded(0, "first"));
}

TEST_F(SharedEncoderStreaming, DestinationsAtDifferentSettingsHaveAnEncoderEach) {
    const auto first = destination(0, "first", 1000);
    const auto second = destination(1, "second", 1500);
    start(first);
    start(second);
    ASSERT_TRUE(waitUntilLive(first) && waitUntilLive(second));
    // Holds before any picture is fed: a live stream already has its encoder.
    EXPECT_EQ(pool->encoderCount(), 2);
    feedProgram();
    ASSERT_TRUE(waitForFrames(0, "first", kFps) && waitForFrames(1, "second", kFps));
    program.reset();
    expectValidStream(recorded(0, "first"));
    expectValidStream(recorded(1, "second"));
}

// `stopped` goes through the engine; the other two happen at the server, and the engine has to
// find out for itself.
enum class Loss { stopped, serverKilled, serverFrozen };

class SharedEncoderLoss : public SharedEncoderStreaming,
                          public ::testing::WithParamInterface<Loss> {};

TEST_P(SharedEncoderLoss, TheOtherDestinationKeepsReceiving) {
    const auto lost = destination(0, "lost");
    const auto kept = destination(1, "kept");
    start(lost);
    start(kept);
    ASSERT_TRUE(waitUntilLive(lost) && waitUntilLive(kept));
    feedProgram();
    ASSERT_TRUE(waitForFrames(0, "lost", kFps) && waitForFrames(1, "kept", kFps));

    switch (GetParam()) {
        case Loss::stopped:
            engine.stop(lost.id);
            break;
        case Loss::serverKilled:
            servers[0].stop();
            break;
        case Loss::serverFrozen:
            servers[0].freeze();
            break;
    }
    // Counted after the loss, so the 240 further pictures waited for below, 8 s at 30 fps, cannot
    // be ones recorded before it.
    const int before = recordedFrames(1, "kept");
    // Longer than the write time-out and the live check that notice a lost server.
    EXPECT_TRUE(waitForFrames(1, "kept", before + 8 * kFps, 60));
    EXPECT_EQ(engine.state(kept.id).kind, StreamState::Kind::live);
    // Whether or not the lost destination still holds its share, equal settings must not lead to a
    // second encoder.
    EXPECT_LE(pool->encoderCount(), 1);
    program.reset();
    expectValidStream(recorded(1, "kept"));
}

INSTANTIATE_TEST_SUITE_P(Losses, SharedEncoderLoss,
                         ::testing::Values(Loss::stopped, Loss::serverKilled, Loss::serverFrozen));

// Hands `transport` `seconds` of program at once, as the studio stamps it: pictures at the frame
// rate, every tenth handed over twice (a frame clock repeats a picture the compositor did not
// renew), and 1024-frame blocks of sound stamped `soundLag` seconds behind the pictures they
// come with (the mixer's latency; negative: ahead).
void feedStampedProgram(StreamTransport& transport, double soundLag, double seconds) {
    // With a lag of 0.7 the first sound is stamped 49.3 and the first picture 50; with -0.3 the
    // first sound is stamped 50.3.
    constexpr double kStart = 50;
    constexpr double kBlockSeconds = 1024.0 / 48000;
    int picture = 0;
    for (std::int64_t block = 0; static_cast<double>(block) * kBlockSeconds < seconds; ++block) {
        const double now = static_cast<double>(block) * kBlockSeconds;
        transport.appendAudio(AudioChunk{std::make_shared<PcmBuffer>(test::toneBlock(block * 1024)),
                                         kStart + now - soundLag});
        // Hands over the pictures that have come due by this block. Block 1, at 21 ms, brings
        // none; block 2, at 43 ms, brings picture 1, due at 33 ms. For 3 s the last block is at
        // 2.987 s, which makes 90 pictures, 0 to 89.
        for (; static_cast<double>(picture) / kFps <= now; ++picture) {
            const Frame frame{test::syntheticFrame(kWidth, kHeight, picture),
                              kStart + static_cast<double>(picture) / kFps};
            transport.appendVideo(frame);
            if (picture % 10 == 0) transport.appendVideo(frame);
        }
    }
}

// The name serves as stream key and as suffix of the test's name, so it has to be unique and made
// of letters, digits or underscores.
struct SoundTiming {
    const char* name;
    double soundLag;
};

// gtest finds this by argument lookup; without it, failures would show the struct as raw bytes.
void PrintTo(const SoundTiming& timing, std::ostream* out) { *out << timing.name; }

class StampedProgram : public SharedEncoderStreaming,
                       public ::testing::WithParamInterface<SoundTiming> {};

// The muxer writes pictures without waiting for sound that lags them by more than half a second,
// and refuses anything earlier than what it wrote first.
TEST_P(StampedProgram, StaysConnectedAndStartsTheSoundWithTheFirstPicture) {
    // Bypasses the engine, so the stamps reach the transport exactly as feedStampedProgram() sets
    // them.
    FfmpegStreamTransport transport(FfmpegStreamTransport::Options{}, pool);
    StreamVideoSettings video;
    video.width = kWidth;
    video.height = kHeight;
    video.bitrate = 1'000'000;
    video.fps = kFps;
    ASSERT_TRUE(transport.setVideoSettings(video));
    ASSERT_TRUE(transport.setAudioSettings({128'000}));
    const std::string key = GetParam().name;
    ASSERT_TRUE(transport.connectAndPublish(servers[0].rtmpURL(), key));
    constexpr double kSeconds = 3;
    feedStampedProgram(transport, GetParam().soundLag, kSeconds);
    // Asked before close(), which would end the connection in any case.
    EXPECT_TRUE(transport.isConnected());
    transport.close();
    // 90 pictures were handed over; 85 are enough, which leaves room for a few missing at the end.
    ASSERT_TRUE(waitForFrames(0, key, static_cast<int>(kSeconds * kFps) - 5));
    const auto recording = recorded(0, key);
    expectValidStream(recording);
    ASSERT_TRUE(recording.firstVideoTime && recording.firstAudioTime);
    // In the "behind" case the first blocks are stamped before picture 0, and they must not open
    // the recording.
    EXPECT_GE(*recording.firstAudioTime, *recording.firstVideoTime);
}

INSTANTIATE_TEST_SUITE_P(SoundTimings, StampedProgram,
                         ::testing::Values(SoundTiming{"behind", 0.7}, SoundTiming{"together", 0},
                                           SoundTiming{"ahead", -0.3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SharedStreamEncoder, ATransportWhoseSettingsChangeMovesToAnEncoderOfItsOwn) {
    test::RtmpTestServer server;
    ASSERT_TRUE(server.start()) << server.log();
    auto pool = std::make_shared<StreamEncoderPool>();
    StreamVideoSettings video;
    video.width = kWidth;
    video.height = kHeight;
    video.bitrate = 1'000'000;
    video.fps = kFps;
    std::vector<std::unique_ptr<FfmpegStreamTransport>> transports;
    for (const char* name : {"one", "two"}) {
        // The reference is used within this pass alone; the next emplace_back may move the
        // elements.
        auto& transport = transports.emplace_back(
            std::make_unique<FfmpegStreamTransport>(FfmpegStreamTransport::Options{}, pool));
        ASSERT_TRUE(transport->setVideoSettings(video));
        ASSERT_TRUE(transport->setAudioSettings({128'000}));
        ASSERT_TRUE(transport->connectAndPublish(server.rtmpURL(), name));
    }
    EXPECT_EQ(pool->encoderCount(), 1);

    video.bitrate = 2'000'000;
    // New settings on a transport that is already publishing; it then connects again under the
    // same key. The first transport keeps the old encoder, hence two.
    ASSERT_TRUE(transports[1]->setVideoSettings(video));
    ASSERT_TRUE(transports[1]->connectAndPublish(server.rtmpURL(), "two"));
    EXPECT_EQ(pool->encoderCount(), 2);
    // close() alone gives up the encoder: both transport objects still exist when the count
    // reaches 0.
    transports[0]->close();
    EXPECT_EQ(pool->encoderCount(), 1);
    transports[1]->close();
    EXPECT_EQ(pool->encoderCount(), 0);
}

}  // namespace
}  // namespace qm
