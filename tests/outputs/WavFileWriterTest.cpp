/*
 * Writes short WAV files and checks them byte by byte, then lets a probe read them as an
 * independent judge. The header has a fixed length, with a spare chunk that becomes the 64-bit
 * size chunk once the data passes a limit. This way a growing file turns into RF64 without moving
 * its samples. The small read helpers decode the little-endian fields, and the files are read back
 * only after close().
 */
#include <gtest/gtest.h>

#include <cstring>

#include "MovieProbe.h"
#include "SyntheticMedia.h"
#include "TempDir.h"
#include "outputs/WavFileWriter.h"

namespace qm {
namespace {

// Goes from the highest byte down, as WAV numbers are little-endian: the bytes 18 00 00 00 give
// 24. The cast to unsigned stops a byte of 0x80 or more from spreading its sign. The caller makes
// sure that four bytes exist at this place.
std::uint32_t read32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return v;
}
std::uint64_t read64(const std::string& bytes, std::size_t at) {
    // The low half comes first. The high half is widened before the shift, since shifting a 32-bit
    // value by 32 is undefined.
    return read32(bytes, at) | (static_cast<std::uint64_t>(read32(bytes, at + 4)) << 32);
}
std::uint16_t read16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

TEST(WavFileWriterTest, WritesA24BitHeaderAndSamples) {
    test::TempDir dir;
    const auto path = dir / "audio-Mic.wav";
    auto writer = WavFileWriter::create(path, 48000, 2);
    ASSERT_TRUE(writer);
    PcmBuffer block(AudioFormat::common(), 4);
    block.setFrameLength(4);
    // Each channel has its own array here, while the file holds left and right in turn for every
    // frame.
    const float left[4] = {0.0f, 1.0f, -1.0f, 2.0f};  // 2.0 clips
    const float right[4] = {0.5f, -0.5f, 0.0f, -3.0f};
    std::memcpy(block.floatChannel(0), left, sizeof left);
    std::memcpy(block.floatChannel(1), right, sizeof right);
    ASSERT_TRUE((*writer)->write(block));
    ASSERT_TRUE((*writer)->close());

    const std::string bytes = test::readFile(path);
    // A frame takes 2 channels × 3 bytes = 6 bytes, so four frames make 24.
    ASSERT_EQ(bytes.size(), WavFileWriter::headerSize + 4 * 6);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own field and the tag before it, 8 bytes together.
    EXPECT_EQ(read32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(bytes.substr(8, 4), "WAVE");
    // This chunk fills bytes 12 to 47, an 8-byte chunk header and 28 bytes of content, which is
    // exactly the room that ds64 needs in the RF64 test.
    EXPECT_EQ(bytes.substr(12, 4), "JUNK");
    EXPECT_EQ(bytes.substr(48, 4), "fmt ");
    EXPECT_EQ(read16(bytes, 56), 1);       // integer PCM
    EXPECT_EQ(read16(bytes, 58), 2);       // channels
    EXPECT_EQ(read32(bytes, 60), 48000u);  // rate
    // Bytes per second: 48000 frames × 6 bytes = 288000.
    EXPECT_EQ(read32(bytes, 64), 48000u * 6);
    EXPECT_EQ(read16(bytes, 68), 6);   // block align
    EXPECT_EQ(read16(bytes, 70), 24);  // bits
    EXPECT_EQ(bytes.substr(72, 4), "data");
    EXPECT_EQ(read32(bytes, 76), 24u);
    // Frame 1: left = +1.0 → 0x7FFFFF, right = -0.5 → -4194304 (0xC00000).
    const std::size_t frame1 = WavFileWriter::headerSize + 6;
    // Each sample is stored low byte first, so offset 2 is the top byte of the left sample and
    // offset 5 that of the right.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[frame1 + 0]), 0xFF);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[frame1 + 2]), 0x7F);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[frame1 + 5]), 0xC0);
    // Frame 3 clips both channels.
    const std::size_t frame3 = WavFileWriter::headerSize + 18;
    // 2.0 is held at the largest value, 0x7FFFFF, and -3.0 at the smallest, 0x800000. Without
    // clipping they would wrap round to other values.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[frame3 + 2]), 0x7F);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[frame3 + 5]), 0x80);

    const auto probed = test::probeMovie(path);
    ASSERT_TRUE(probed.readable);
    EXPECT_EQ(probed.stream("audio")->codecName, "pcm_s24le");
}

TEST(WavFileWriterTest, SwitchesToRf64PastThePlainHeaderLimit) {
    test::TempDir dir;
    const auto path = dir / "long.wav";
    // A small threshold stands in for 4 GiB.
    auto writer = WavFileWriter::create(path, 48000, 2, 10'000);
    ASSERT_TRUE(writer);
    ASSERT_TRUE((*writer)->write(test::toneBlock(0)));  // 6 KiB: still plain
    EXPECT_FALSE((*writer)->isRf64());
    // Each block has 1024 frames, or 6144 bytes. Two make 12288, which passes the limit of 10,000.
    ASSERT_TRUE((*writer)->write(test::toneBlock(1024)));
    EXPECT_TRUE((*writer)->isRf64());
    // Fills up to 48000 frames, one second in all, which the probed duration confirms.
    ASSERT_TRUE((*writer)->writeSilence(48000 - 2048));
    ASSERT_TRUE((*writer)->close());

    const std::string bytes = test::readFile(path);
    const std::uint64_t dataBytes = 48000ull * 6;
    ASSERT_EQ(bytes.size(), WavFileWriter::headerSize + dataBytes);
    EXPECT_EQ(bytes.substr(0, 4), "RF64");
    // All ones in a 32-bit size field tells the reader to take the real size from ds64. The data
    // size at byte 76 is marked the same way.
    EXPECT_EQ(read32(bytes, 4), 0xFFFFFFFFu);
    EXPECT_EQ(bytes.substr(12, 4), "ds64");
    // 28 bytes: three 64-bit values, for the file size, data size and frame count, and a 32-bit
    // table length.
    EXPECT_EQ(read32(bytes, 16), 28u);
    EXPECT_EQ(read64(bytes, 20), bytes.size() - 8);
    EXPECT_EQ(read64(bytes, 28), dataBytes);
    EXPECT_EQ(read64(bytes, 36), 48000u);
    EXPECT_EQ(read32(bytes, 76), 0xFFFFFFFFu);

    const auto probed = test::probeMovie(path);
    ASSERT_TRUE(probed.readable);
    EXPECT_NEAR(probed.duration, 1.0, 0.01);
}

TEST(WavFileWriterTest, NeverOpensATakenFile) {
    test::TempDir dir;
    test::writeFile(dir / "taken.wav", "keep");
    auto writer = WavFileWriter::create(dir / "taken.wav", 48000, 2);
    // An existing file is an error and its content stays as it was, so a new recording cannot
    // overwrite an old one.
    ASSERT_FALSE(writer);
    EXPECT_EQ(writer.error(), std::errc::file_exists);
    EXPECT_EQ(test::readFile(dir / "taken.wav"), "keep");
}

}  // namespace
}  // namespace qm
