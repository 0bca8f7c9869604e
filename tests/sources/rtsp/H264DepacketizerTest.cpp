/*
 * Feeds RTP packets to H264Depacketizer and checks the access units it returns, the parameter sets
 * it stores and the bytes it buffers. handleRTP returns a value only when a packet's marker
 * completes an access unit, and units and fragments accumulate in the object until then, so each
 * test or table case starts with a new one. Later tests push endless and random input through it
 * to check its caps and bounds. The last two cover the step after it, where units become
 * length-prefixed samples and the sets become a format description.
 */
#include <gtest/gtest.h>

#include <random>

#include "RtpPackets.h"
#include "sources/rtsp/H264Depacketizer.h"
#include "sources/rtsp/H264Samples.h"

namespace qm {
namespace {

using test::Bytes;
using test::fuAFragment;
using test::rtpPacket;

// The low five bits of a unit's first byte give its type: 0x67 is 7 (SPS), 0x68 is 8 (PPS), 0x65
// is 5 (IDR slice), 0x41 is 1 (other slice) and 0x09 is 9 (access unit delimiter).
const Bytes kSps = {0x67, 0x42, 0x00, 0x1E, 0xAB};
const Bytes kPps = {0x68, 0xCE, 0x3C, 0x80};
const Bytes kIdr = {0x65, 0x88, 0x84, 0x00, 0x33};
const Bytes kSlice = {0x41, 0x9A, 0x02};
const Bytes kAud = {0x09, 0xF0};

// Builds a STAP-A payload: a header byte of type 24 (0x18), then each unit behind its 16-bit
// big-endian size. kSps goes in as 00 05 and its five bytes. The size field limits a unit to 65535
// bytes.
Bytes stapA(const std::vector<Bytes>& units) {
    Bytes payload = {0x18};
    for (const auto& unit : units) {
        payload.push_back(std::uint8_t(unit.size() >> 8));
        payload.push_back(std::uint8_t(unit.size()));
        payload.insert(payload.end(), unit.begin(), unit.end());
    }
    return payload;
}

TEST(H264DepacketizerTest, PacketsAndTheAccessUnitsTheyEnd) {
    // Only the result of the last packet is compared with `expected`. Units that an earlier packet
    // should not have released therefore show up by being listed together with the later ones.
    struct Case {
        const char* name;
        std::vector<Bytes> packets;
        std::vector<NalUnit> expected;  // the access unit at the last packet's marker; empty: none
        bool spsAndPpsStored = false;
    };
    // 0x92 means version 2, extension present and two CSRC entries; 0x80 | 96 sets the marker on
    // payload type 96. The payload offset is 12 fixed bytes, 8 of CSRC, 4 of extension header and
    // 4 of extension data, 28 in all.
    Bytes withCsrcAndExtension = {0x92, 0x80 | 96, 0, 1, 0, 0, 0, 0, 1, 2,
                                  3,    4,         9, 9, 9, 9, 8, 8, 8, 8,  // two CSRC entries
                                  0xBE, 0xDE,      0, 1, 7, 7, 7, 7};       // extension, one word
    withCsrcAndExtension.insert(withCsrcAndExtension.end(), kSlice.begin(), kSlice.end());
    ASSERT_EQ(withCsrcAndExtension.size(), 28u + kSlice.size());
    const Bytes idr(3000, 0x11);
    Bytes bigIdr = idr;
    bigIdr[0] = 0x65;
    // Fragment offsets count from the byte after the unit's header, since FU-A carries the
    // header's bits in its own two bytes. The 3000-byte unit is therefore complete at 2999, and
    // kIdr at its size minus one. The overlong extension claims 9 words, 36 bytes, where a single
    // byte is left.
    const Case cases[] = {
        {"a single unit with a marker", {rtpPacket(kIdr, true)}, {kIdr}},
        {"12 bytes are dropped", {Bytes(rtpPacket({}, true))}, {}},
        {"version 1 is dropped",
         {[] {
             auto p = rtpPacket(kIdr, true);
             // The top two bits of the first byte hold the RTP version: 0x40 reads as 1 and 0xC0
             // in the next case as 3. Only version 2 is accepted.
             p[0] = 0x40;
             return p;
         }()},
         {}},
        {"version 3 is dropped",
         {[] {
             auto p = rtpPacket(kIdr, true);
             p[0] = 0xC0;
             return p;
         }()},
         {}},
        {"the payload starts at byte 28 after two CSRC entries and an extension",
         {withCsrcAndExtension},
         {kSlice}},
        {"an extension running past the packet is dropped",
         {Bytes{0x90, 0x80, 0, 1, 0, 0, 0, 0, 1, 2, 3, 4, 0xBE, 0xDE, 0, 9, 0x41}},
         {}},
        {"a STAP-A with SPS and PPS stores both and adds nothing",
         {rtpPacket(stapA({kSps, kPps}), true)},
         {},
         true},
        {"a STAP-A walk ends at a size of 0, the units before it stand",
         {[] {
             auto p = stapA({kSlice});
             // The size of 0 stops the walk, so the two bytes behind it do not become a unit. The
             // packet's marker still counts and releases the slice read before.
             p.insert(p.end(), {0, 0, 0x41, 1});
             return rtpPacket(p, true);
         }()},
         {kSlice}},
        {"a STAP-A walk ends at a size past the end",
         {[] {
             auto p = stapA({kSlice});
             // The size claims 50 bytes where two remain. The walk must stop there without reading
             // on, and keep the slice before it.
             p.insert(p.end(), {0, 50, 0x41, 1});
             return rtpPacket(p, true);
         }()},
         {kSlice}},
        {"FU-A start, middle and end give one unit with the FU header's type",
         {rtpPacket(fuAFragment(bigIdr, 0, 1000, true, false), false),
          rtpPacket(fuAFragment(bigIdr, 1000, 2000, false, false), false),
          rtpPacket(fuAFragment(bigIdr, 2000, 2999, false, true), true)},
         {bigIdr}},
        {"a fragment with both bits gives one unit at once",
         {rtpPacket(fuAFragment(kIdr, 0, kIdr.size() - 1, true, true), true)},
         {kIdr}},
        {"an end fragment whose start was lost is dropped, its marker ignored",
         {rtpPacket(kSlice, false), rtpPacket(fuAFragment(bigIdr, 2000, 2999, false, true), true),
          rtpPacket(kSlice, true)},
         {kSlice, kSlice}},
        {"a marker on an AUD alone decodes nothing", {rtpPacket(kAud, true)}, {}},
        {"an AUD is left out of the unit", {rtpPacket(kAud, false), rtpPacket(kIdr, true)}, {kIdr}},
        {"reserved types are ignored",
         {rtpPacket(Bytes{0x19, 1, 2}, false), rtpPacket(Bytes{0x1E, 1}, false),
          rtpPacket(kSlice, true)},
         {kSlice}},
        {"a short FU-A is dropped with its marker",
         {rtpPacket(kSlice, false), rtpPacket(Bytes{0x7C}, true), rtpPacket(kIdr, true)},
         {kSlice, kIdr}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        H264Depacketizer depacketizer;
        std::optional<std::vector<NalUnit>> last;
        // Each call overwrites `last`, so an access unit returned by an earlier packet is not
        // kept.
        for (const auto& packet : c.packets) last = depacketizer.handleRTP(packet);
        if (c.expected.empty()) {
            EXPECT_FALSE(last);
        } else {
            ASSERT_TRUE(last);
            EXPECT_EQ(*last, c.expected);
        }
        // Checked in every case, so this also shows that slices, dropped packets and reserved
        // types do not store parameter sets.
        EXPECT_EQ(depacketizer.sps().has_value(), c.spsAndPpsStored);
        EXPECT_EQ(depacketizer.pps().has_value(), c.spsAndPpsStored);
    }
}

// takeFormatChange reports a change once and clears it, which is why the same call gives true and
// then false at the end.
TEST(H264DepacketizerTest, InBandParameterSetsMarkAChangeOnlyWhenTheyDiffer) {
    H264Depacketizer depacketizer;
    depacketizer.setParameterSets(kSps, kPps);
    EXPECT_FALSE(depacketizer.takeFormatChange());  // sets of a session description

    depacketizer.handleRTP(rtpPacket(stapA({kSps, kPps}), false));
    EXPECT_FALSE(depacketizer.takeFormatChange());  // equal sets change nothing

    Bytes otherSps = kSps;
    // Only the last byte differs, so comparing sizes or headers would miss the change. This set
    // arrives as a single unit packet, the equal ones above in a STAP-A.
    otherSps.back() = 0xCD;
    depacketizer.handleRTP(rtpPacket(otherSps, false));
    EXPECT_TRUE(depacketizer.takeFormatChange());
    EXPECT_EQ(depacketizer.sps(), otherSps);
    EXPECT_FALSE(depacketizer.takeFormatChange());
}

TEST(H264DepacketizerTest, AConnectionResetDropsHalfBuiltUnitsButKeepsTheSets) {
    H264Depacketizer depacketizer;
    // Sets up three kinds of state before the reset: stored parameter sets, a slice waiting for
    // its marker and a fragmented unit that has only its start.
    depacketizer.handleRTP(rtpPacket(stapA({kSps, kPps}), false));
    depacketizer.handleRTP(rtpPacket(kSlice, false));
    depacketizer.handleRTP(rtpPacket(fuAFragment(kIdr, 0, 2, true, false), false));
    depacketizer.resetConnection();
    EXPECT_EQ(depacketizer.fragmentBytes(), 0u);
    EXPECT_EQ(depacketizer.accessUnitBytes(), 0u);
    EXPECT_TRUE(depacketizer.sps() && depacketizer.pps());
    // The end fragment carries a marker, but its start and the waiting slice are both gone, so
    // there is nothing to return.
    EXPECT_FALSE(depacketizer.handleRTP(rtpPacket(fuAFragment(kIdr, 2, 4, false, true), true)));
}

TEST(H264DepacketizerTest, AnEndlessFragmentedUnitStaysWithinItsCap) {
    H264Depacketizer depacketizer;
    // One header byte and 1400 bytes of body, so each fragment below carries the whole body.
    const Bytes unit(1401, 0x65);
    depacketizer.handleRTP(rtpPacket(fuAFragment(unit, 0, 1400, true, false), false));
    std::size_t largest = 0;
    for (int i = 0; i < 7000; ++i) {  // about 9.8 MB of middle fragments
        depacketizer.handleRTP(rtpPacket(fuAFragment(unit, 0, 1400, false, false), false));
        // Sampled after every packet, because the buffer is emptied when the cap is hit and its
        // final size would not show the peak.
        largest = std::max(largest, depacketizer.fragmentBytes());
    }
    EXPECT_LE(largest, H264Depacketizer::kMaxFragmentedUnitBytes);
    EXPECT_EQ(depacketizer.fragmentBytes(), 0u);  // discarded until the next start fragment
    // A fragment with both start and end bits opens a new unit, which proves that the overflow
    // does not block later ones.
    auto unitAfter =
        depacketizer.handleRTP(rtpPacket(fuAFragment(kIdr, 0, kIdr.size() - 1, true, true), true));
    ASSERT_TRUE(unitAfter);
    EXPECT_EQ(*unitAfter, std::vector<NalUnit>{kIdr});
}

TEST(H264DepacketizerTest, AnAccessUnitWithoutMarkerStaysWithinItsCap) {
    H264Depacketizer depacketizer;
    Bytes slice(60000, 0x22);
    slice[0] = 0x41;
    std::size_t largest = 0;
    for (int i = 0; i < 400; ++i) {  // 24 MB without a marker bit
        depacketizer.handleRTP(rtpPacket(slice, false));
        largest = std::max(largest, depacketizer.accessUnitBytes());
    }
    EXPECT_LE(largest, H264Depacketizer::kMaxAccessUnitBytes);
    // This marker ends the overflowed access unit, so even the small slice that came with it is
    // lost. The next packet starts afresh.
    EXPECT_FALSE(depacketizer.handleRTP(rtpPacket(kSlice, true)));  // discarded at the marker
    auto next = depacketizer.handleRTP(rtpPacket(kIdr, true));
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, std::vector<NalUnit>{kIdr});
}

TEST(H264DepacketizerTest, RandomAndTruncatedPacketsNeverReadOutOfBounds) {
    // The fixed seed makes a failing run repeatable.
    std::mt19937 random(21);
    H264Depacketizer depacketizer;
    const Bytes valid = rtpPacket(stapA({kSps, kPps, kIdr}), true);
    // Whatever comes out was fed in: an access unit never holds more bytes than the packets
    // since the last one, and no unit is empty.
    std::size_t fedSinceLastUnit = 0;
    int accessUnits = 0;
    int oversized = 0;
    int emptyUnits = 0;
    for (int i = 0; i < 20000; ++i) {
        Bytes packet;
        if (i % 2 == 0) {
            // The remainder is always below the full size, so this gives a cut packet of 0 to size
            // minus one bytes and never the whole one.
            packet.assign(valid.begin(), valid.begin() + std::ptrdiff_t(random() % valid.size()));
        } else {
            packet.resize(random() % 64);
            for (auto& byte : packet) byte = std::uint8_t(random());
            // Forces version 2 and leaves the other six bits random. Otherwise about three in four
            // of these packets would fail the version check and not reach the parsing of CSRC
            // entries, extensions and payload.
            if (!packet.empty()) packet[0] = std::uint8_t(0x80 | (packet[0] & 0x3F));
        }
        fedSinceLastUnit += packet.size();
        if (const auto unit = depacketizer.handleRTP(packet)) {
            ++accessUnits;
            std::size_t bytes = 0;
            for (const auto& nal : *unit) {
                bytes += nal.size();
                if (nal.empty()) ++emptyUnits;
            }
            if (bytes > fedSinceLastUnit) ++oversized;
            fedSinceLastUnit = 0;
        }
        // Right after an access unit is returned the fed count is 0, so this also requires the
        // buffer to be empty then.
        if (depacketizer.accessUnitBytes() > fedSinceLastUnit) ++oversized;
    }
    // Without at least one access unit the two checks on returned units would pass without having
    // tested anything.
    EXPECT_GT(accessUnits, 0);
    EXPECT_EQ(oversized, 0);
    EXPECT_EQ(emptyUnits, 0);
}

TEST(H264SamplesTest, UnitsGoBehindTheirFourByteLengths) {
    std::vector<NalUnit> units = {NalUnit(1000, 0x65), NalUnit(20, 0x06), NalUnit(5, 0x41)};
    const auto sample = lengthPrefixedSample(units);
    // 1000 + 20 + 5 bytes of units and three 4-byte lengths make 1037. The second length starts at
    // 4 + 1000 = 1004, the third at 1004 + 4 + 20 = 1028, and the last unit at 1032. The first
    // length, 1000, is 0x03E8.
    ASSERT_EQ(sample.size(), 1037u);
    EXPECT_EQ(Bytes(sample.begin(), sample.begin() + 4), (Bytes{0, 0, 0x03, 0xE8}));
    EXPECT_EQ(Bytes(sample.begin() + 1004, sample.begin() + 1008), (Bytes{0, 0, 0, 20}));
    EXPECT_EQ(Bytes(sample.begin() + 1028, sample.begin() + 1032), (Bytes{0, 0, 0, 5}));
    EXPECT_EQ(sample[1032], 0x41);
    EXPECT_TRUE(holdsIdrSlice(units));
    EXPECT_FALSE(holdsIdrSlice({NalUnit(5, 0x41)}));
}

TEST(H264SamplesTest, TheFormatDescriptionCarriesBothSetsAndFourByteLengths) {
    const auto record = makeFormatDescription(kSps, kPps);
    ASSERT_TRUE(record);
    // The layout is version 1, then bytes 1 to 3 of the SPS (profile, compatibility, level). 0xFF
    // holds the length size minus one in its low two bits, 3 for four-byte lengths, and 0xE1 holds
    // an SPS count of 1 in its low five. The SPS follows behind its size 5, then a PPS count of 1
    // and the PPS behind its size 4.
    const Bytes expected = {1,    0x42, 0x00, 0x1E, 0xFF, 0xE1, 0,    5,    0x67, 0x42,
                            0x00, 0x1E, 0xAB, 1,    0,    4,    0x68, 0xCE, 0x3C, 0x80};
    EXPECT_EQ(*record, expected);
    // An SPS of two bytes has no compatibility or level byte to copy, so no record is made. An
    // empty PPS is refused too.
    EXPECT_FALSE(makeFormatDescription({0x67, 0x42}, kPps));
    EXPECT_FALSE(makeFormatDescription(kSps, {}));
}

}  // namespace
}  // namespace qm
