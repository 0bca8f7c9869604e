#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>

#include "H264TestStream.h"
#include "LogCapture.h"
#include "RtpPackets.h"
#include "WaitUntil.h"
#include "sources/rtsp/H264PictureSize.h"
#include "sources/rtsp/H264Samples.h"
#include "sources/rtsp/RTSPVideoDecoder.h"

namespace qm {
namespace {

using test::nalType;

// Collects the sizes of the pictures the decode thread delivers.
class PictureLog {
  public:
    RTSPDecodeThread::FrameHandler handler() {
        return [this](PixelBufferRef picture) {
            std::lock_guard guard(lock_);
            sizes_.emplace_back(picture->width(), picture->height());
            lastCentre_ = picture->row(picture->height() / 2)[picture->width() * 2 + 3];
            allFlaggedOpaque_ = allFlaggedOpaque_ && picture->opaque();
        };
    }
    std::vector<std::pair<int, int>> sizes() {
        std::lock_guard guard(lock_);
        return sizes_;
    }
    std::size_t count() { return sizes().size(); }
    std::uint8_t lastAlpha() {
        std::lock_guard guard(lock_);
        return lastCentre_;
    }
    bool allFlaggedOpaque() {
        std::lock_guard guard(lock_);
        return allFlaggedOpaque_;
    }

  private:
    std::mutex lock_;
    std::vector<std::pair<int, int>> sizes_;
    std::uint8_t lastCentre_ = 0;
    bool allFlaggedOpaque_ = true;
};

// Sends each picture as RTP packets (FU-A for large units), the marker on its last packet.
void feed(RTSPVideoDecoder& decoder, const std::vector<std::vector<NalUnit>>& pictures,
          bool withParameterSets = true, std::size_t mtu = 1400) {
    for (const auto& units : pictures) {
        std::vector<NalUnit> sent;
        for (const auto& unit : units) {
            if (withParameterSets || (nalType(unit) != 7 && nalType(unit) != 8)) {
                sent.push_back(unit);
            }
        }
        for (std::size_t i = 0; i < sent.size(); ++i) {
            for (const auto& packet : test::packetize(sent[i], i + 1 == sent.size(), mtu)) {
                decoder.handleRTP(packet);
            }
        }
    }
}

const NalUnit& unitOfType(const std::vector<std::vector<NalUnit>>& pictures, int type) {
    for (const auto& units : pictures) {
        for (const auto& unit : units) {
            if (nalType(unit) == type) return unit;
        }
    }
    static const NalUnit none;
    ADD_FAILURE() << "no unit of type " << type;
    return none;
}

TEST(RTSPVideoDecoderTest, InBandParameterSetsGiveOpaqueBgraPicturesOfTheStreamsSize) {
    const auto stream = test::encodeH264Stream(320, 180, 6);
    ASSERT_EQ(stream.size(), 6u);
    PictureLog pictures;
    RTSPVideoDecoder decoder("camera.local", pictures.handler());
    feed(decoder, stream, true, 300);  // small packets: the IDR arrives in FU-A fragments
    ASSERT_TRUE(test::waitUntil([&] { return pictures.count() == 6; }));
    for (const auto& size : pictures.sizes()) EXPECT_EQ(size, std::make_pair(320, 180));
    EXPECT_EQ(pictures.lastAlpha(), 0xFF);
    EXPECT_TRUE(pictures.allFlaggedOpaque());
    EXPECT_EQ(decoder.decodersMade(), 1u);
}

TEST(RTSPVideoDecoderTest, WithoutParameterSetsNothingIsDecodedUntilTheyArrive) {
    const auto stream = test::encodeH264Stream(160, 96, 4);
    PictureLog pictures;
    RTSPVideoDecoder decoder("camera.local", pictures.handler());
    feed(decoder, stream, false);
    EXPECT_EQ(decoder.decodersMade(), 0u);

    // The sets of a session description: the stream decodes from its next key frame.
    decoder.setParameterSets(unitOfType(stream, 7), unitOfType(stream, 8));
    feed(decoder, stream, false);
    ASSERT_TRUE(test::waitUntil([&] { return pictures.count() == 4; }));
    EXPECT_EQ(decoder.decodersMade(), 1u);
}

TEST(RTSPVideoDecoderTest, AnInBandSpsChangeMakesANewDecoderAtTheNextMarker) {
    const auto first = test::encodeH264Stream(320, 180, 3);
    const auto second = test::encodeH264Stream(176, 144, 3);
    PictureLog pictures;
    RTSPVideoDecoder decoder("camera.local", pictures.handler());
    feed(decoder, first);
    feed(decoder, second);
    ASSERT_TRUE(test::waitUntil([&] { return pictures.count() == 6; }));
    EXPECT_EQ(decoder.decodersMade(), 2u);
    const auto sizes = pictures.sizes();
    EXPECT_EQ(sizes.front(), std::make_pair(320, 180));
    EXPECT_EQ(sizes.back(), std::make_pair(176, 144));
}

TEST(RTSPVideoDecoderTest, SetsFromALaterDescribeKeepTheDecoder) {
    const auto stream = test::encodeH264Stream(160, 96, 3);
    PictureLog pictures;
    RTSPVideoDecoder decoder("camera.local", pictures.handler());
    feed(decoder, stream);
    ASSERT_TRUE(test::waitUntil([&] { return pictures.count() == 3; }));

    const auto other = test::encodeH264Stream(176, 144, 1);
    decoder.setParameterSets(unitOfType(other, 7), unitOfType(other, 8));
    decoder.resetConnection();
    feed(decoder, other);  // in-band sets equal to the described ones: nothing changes
    ASSERT_TRUE(test::waitUntil([&] { return pictures.count() == 4; }));
    EXPECT_EQ(decoder.decodersMade(), 1u);
}

TEST(RTSPVideoDecoderTest, DamagedAndRandomUnitsAreDroppedWithoutACrash) {
    const auto stream = test::encodeH264Stream(160, 96, 4);
    PictureLog pictures;
    RTSPVideoDecoder decoder("camera.local", pictures.handler());
    feed(decoder, {stream.front()});
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        NalUnit unit = stream[1 + i % 3].back();
        if (i % 2 == 0) {
            unit.resize(1 + random() % unit.size());  // truncated
        } else {
            for (std::size_t k = 1; k < unit.size(); ++k) unit[k] = std::uint8_t(random());
        }
        for (const auto& packet : test::packetize(unit, true, 200)) decoder.handleRTP(packet);
    }
    const std::size_t before = pictures.count();
    // Each round starts with a key frame, which the decoder takes once its backlog is gone.
    ASSERT_TRUE(test::waitUntil([&] {
        feed(decoder, stream);
        return pictures.count() >= before + 4;
    }));
}

TEST(RTSPVideoDecoderTest, PicturesLargerThanTheStudioTakesAreRefusedBeforeAnyDecoder) {
    struct Case {
        int width, height;
        const char* refusal;  // null: shown
    };
    const Case cases[] = {
        {8192, 16, nullptr},
        {16, 8192, nullptr},
        {8190, 18, nullptr},  // 8192 in whole macroblocks
        {8208, 16,
         "RTSP camera camera.local sends pictures of 8208×16, larger than the "
         "8192×8192 the studio takes; its video is refused"},
        {16, 8224,
         "RTSP camera camera.local sends pictures of 16×8224, larger than the "
         "8192×8192 the studio takes; its video is refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const auto stream = test::encodeH264Stream(c.width, c.height, 2);
        test::LogCapture log;
        PictureLog pictures;
        RTSPVideoDecoder decoder("camera.local", pictures.handler());
        feed(decoder, stream);
        feed(decoder, stream);
        if (!c.refusal) {
            ASSERT_TRUE(test::waitUntil([&] { return pictures.count() == 4; }));
            EXPECT_EQ(pictures.sizes().back(), std::make_pair(c.width, c.height));
            EXPECT_TRUE(log.lines().empty());
            continue;
        }
        EXPECT_EQ(decoder.decodersMade(), 0u);
        EXPECT_EQ(pictures.count(), 0u);
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.refusal}) << "one line per stream";
    }
}

TEST(H264PictureSizeTest, TheSizeIsReadFromEveryKindOfParameterSet) {
    struct Case {
        const char* settings;  // x264's
        int width, height;
        H264PictureSize coded;
    };
    const Case cases[] = {
        {"", 320, 180, {320, 192}},
        {"cabac=1:8x8dct=1:cqm=jvt", 176, 144, {176, 144}},  // High, with scaling matrices
        {"interlaced=1", 320, 240, {320, 256}},              // frames of two fields
        {"bframes=2:b-pyramid=normal", 640, 360, {640, 368}},
        {"", 8208, 16, {8208, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        const auto stream = test::encodeH264Stream(c.width, c.height, 1, c.settings);
        EXPECT_EQ(codedPictureSize(unitOfType(stream, 7)), c.coded);
    }
    const NalUnit sps = unitOfType(test::encodeH264Stream(320, 180, 1), 7);
    // A set cut before its size gives nothing; one cut after it still gives the size.
    bool readOnce = false;
    for (std::size_t size = 0; size <= sps.size(); ++size) {
        SCOPED_TRACE(size);
        const auto read =
            codedPictureSize(NalUnit(sps.begin(), sps.begin() + std::ptrdiff_t(size)));
        if (read) {
            EXPECT_EQ(*read, (H264PictureSize{320, 192}));
        }
        EXPECT_TRUE(read || !readOnce) << "a shorter cut was read";
        readOnce = readOnce || read;
    }
    EXPECT_TRUE(readOnce);
    EXPECT_FALSE(codedPictureSize(unitOfType(test::encodeH264Stream(320, 180, 1), 8)));
}

TEST(RTSPVideoDecoderTest, ABackedUpDecoderSkipsToTheNextKeyFrame) {
    const auto stream = test::encodeH264Stream(160, 96, 3);
    auto session = H264DecodeSession::create(
        *makeFormatDescription(unitOfType(stream, 7), unitOfType(stream, 8)));
    ASSERT_TRUE(session);
    std::shared_ptr<H264DecodeSession> shared = std::move(*session);
    std::mutex gate;
    std::unique_lock held(gate);  // the first picture waits here, so units pile up
    std::atomic<bool> entered{false};
    RTSPDecodeThread thread([&](PixelBufferRef) {
        entered = true;
        std::lock_guard wait(gate);
    });

    auto submit = [&](const std::vector<NalUnit>& units) {
        return thread.submit(shared, lengthPrefixedSample(units), holdsIdrSlice(units));
    };
    std::vector<NalUnit> key;
    for (const auto& unit : stream[0]) {
        if (nalType(unit) == 5) key.push_back(unit);
    }
    const std::vector<NalUnit> delta = stream[1];
    ASSERT_TRUE(submit(key));
    ASSERT_TRUE(test::waitUntil([&] { return entered.load(); }));
    int accepted = 0;
    for (int i = 0; i < 20; ++i) accepted += submit(delta) ? 1 : 0;
    EXPECT_EQ(accepted, RTSPDecodeThread::kMaxWaiting - 1);
    EXPECT_FALSE(submit(key));  // still full
    held.unlock();
    ASSERT_TRUE(test::waitUntil([&] { return thread.waiting() == 0; }));
    EXPECT_FALSE(submit(delta));  // room again, but only a key frame can follow the skip
    EXPECT_TRUE(submit(key));
    EXPECT_TRUE(submit(delta));
}

TEST(RTSPVideoDecoderTest, NoPictureArrivesAfterInvalidate) {
    const auto stream = test::encodeH264Stream(320, 180, 8);
    PictureLog pictures;
    RTSPVideoDecoder decoder("camera.local", pictures.handler());
    feed(decoder, stream);
    decoder.invalidate();
    const std::size_t atInvalidate = pictures.count();
    feed(decoder, stream);
    decoder.invalidate();
    EXPECT_EQ(pictures.count(), atInvalidate);
}

}  // namespace
}  // namespace qm
