/*
 * Feeds bytes to the RTSP message reader and compares what comes out with an expected list. Bytes
 * go in through append(), and next() is called until it asks for more or reports a broken stream;
 * readAll() condenses the results into short strings. The tests cover how a stream is divided, how
 * headers are normalised, when text has to wait and which sizes end the stream. After a break,
 * reset() comes before any further use.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "sources/rtsp/RTSPMessageReader.h"

namespace qm {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The length is 16 bits, high byte first: 1400 is 0x0578, giving 0x05 and 0x78. A payload above
// 65,535 bytes would get a cut-off length.
Bytes interleaved(std::uint8_t channel, const Bytes& payload) {
    Bytes frame(4 + payload.size());
    frame[0] = 0x24;
    frame[1] = channel;
    frame[2] = std::uint8_t(payload.size() >> 8);
    frame[3] = std::uint8_t(payload.size());
    std::copy(payload.begin(), payload.end(), frame.begin() + 4);
    return frame;
}

// A compact account of what the reader gave: "R<status>:<body>" or "F<channel>:<size>".
std::vector<std::string> readAll(RTSPMessageReader& reader) {
    std::vector<std::string> seen;
    for (;;) {
        auto message = reader.next();
        if (std::holds_alternative<RTSPMessageReader::NeedMore>(message)) return seen;
        if (std::holds_alternative<RTSPMessageReader::Broken>(message)) {
            seen.push_back("broken");
            return seen;
        }
        if (auto* frame = std::get_if<RTSPInterleavedFrame>(&message)) {
            seen.push_back("F" + std::to_string(frame->channel) + ":" +
                           std::to_string(frame->payload.size()));
        } else {
            const auto& response = std::get<RTSPResponse>(message);
            seen.push_back("R" + std::to_string(response.status) + ":" +
                           std::string(response.body.begin(), response.body.end()));
        }
    }
}

// The reader is drained after each append, so an unfinished message has to survive inside it until
// the rest arrives. The split answer has 43 bytes, cut at 10, inside the status code, and at 40,
// two bytes into the body.
TEST(RTSPMessageReaderTest, SplitsTheStreamIntoAnswersAndInterleavedFrames) {
    struct Case {
        const char* name;
        std::vector<Bytes> reads;
        std::vector<std::string> expected;
    };
    const std::string ok = "RTSP/1.0 200 OK\r\nCSeq: 1\r\n\r\n";
    const std::string withBody = "RTSP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nv=0\r\n";
    const Bytes rtp(1400, 0x80);
    const std::string garbage(3000, 'x');
    auto concat = [](std::vector<Bytes> parts) {
        Bytes all;
        for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // A length of "3x" counts as absent, so the bytes after the blank line begin the next answer.
    // The head holding 0xFF 0xFE is consumed up to its blank line and gives no message.
    const Case cases[] = {
        {"one answer", {bytesOf(ok)}, {"R200:"}},
        {"an answer split over reads, body last",
         {bytesOf(withBody.substr(0, 10)), bytesOf(withBody.substr(10, 30)),
          bytesOf(withBody.substr(40))},
         {"R200:v=0\r\n"}},
        {"two answers in one read", {bytesOf(ok + withBody)}, {"R200:", "R200:v=0\r\n"}},
        {"content-length in any letter case",
         {bytesOf("RTSP/1.0 200 OK\r\ncOnTeNt-LeNgTh:  3 \r\n\r\nabc")},
         {"R200:abc"}},
        {"missing or odd content-length means no body",
         {bytesOf("RTSP/1.0 200 OK\r\nContent-Length: 3x\r\n\r\nRTSP/1.0 404 NF\r\n\r\n")},
         {"R200:", "R404:"}},
        {"frames before and after an answer, in order",
         {concat(
             {interleaved(0, rtp), bytesOf(withBody), interleaved(1, {1, 2}), interleaved(0, {})})},
         {"F0:1400", "R200:v=0\r\n", "F1:2", "F0:0"}},
        {"a frame split inside its prefix and its payload",
         {Bytes{0x24, 0x00}, Bytes{0x05, 0x78}, Bytes(1000, 1), Bytes(400, 1)},
         {"F0:1400"}},
        {"an unsolicited request reads as status 0",
         {bytesOf("ANNOUNCE rtsp://cam RTSP/1.0\r\nCSeq: 9\r\n\r\n")},
         {"R0:"}},
        {"status after a run of spaces",
         {bytesOf("RTSP/1.0    401   Unauthorized\r\n\r\n")},
         {"R401:"}},
        {"3,000 bytes of text before a $ are dropped",
         {concat({bytesOf(garbage), interleaved(0, {9, 9, 9})})},
         {"F0:3"}},
        {"a head that is not UTF-8 is skipped",
         {concat({Bytes{'R', 0xFF, 0xFE, '\r', '\n', '\r', '\n'}, bytesOf(ok)})},
         {"R200:"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RTSPMessageReader reader;
        std::vector<std::string> seen;
        for (const auto& read : c.reads) {
            reader.append(read);
            for (auto& message : readAll(reader)) seen.push_back(message);
        }
        EXPECT_EQ(seen, c.expected);
        // Leftover bytes would be taken for the start of the next message.
        EXPECT_EQ(reader.bufferedBytes(), 0u);
    }
}

// Both WWW-Authenticate lines fall under one lower-case key, where the second value stays, and the
// line without a colon is dropped; with Session that makes 2 headers.
TEST(RTSPMessageReaderTest, HeadersAreLowerCasedTrimmedAndTheLastRepeatWins) {
    RTSPMessageReader reader;
    reader.append(
        bytesOf("RTSP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"a\"\r\n"
                "WWW-Authenticate:\t Digest realm=\"b\", nonce=\"n\" \t\r\nno colon here\r\n"
                "Session: 12345678;timeout=60\r\n\r\n"));
    auto message = reader.next();
    const auto& response = std::get<RTSPResponse>(message);
    EXPECT_EQ(response.status, 401);
    ASSERT_TRUE(response.header("www-authenticate"));
    EXPECT_EQ(*response.header("www-authenticate"), "Digest realm=\"b\", nonce=\"n\"");
    EXPECT_EQ(*response.header("session"), "12345678;timeout=60");
    EXPECT_EQ(response.headers.size(), 2u);
}

TEST(RTSPMessageReaderTest, TextWaitsForItsBlankLineUntilTheResyncPoint) {
    RTSPMessageReader reader;
    // These 39 bytes have no blank line yet, and the "$" must not be taken for the start of a
    // frame. After the 3,000 bytes of text in the first test, by contrast, the reader does resume
    // at the "$".
    reader.append(bytesOf("RTSP/1.0 200 OK\r\nCSeq: 1\r\n$ in a header"));
    EXPECT_TRUE(readAll(reader).empty());  // short text with a "$": still waiting
    reader.append(bytesOf("\r\n\r\n"));
    EXPECT_EQ(readAll(reader), std::vector<std::string>{"R200:"});
}

// Negative and oversized lengths break the stream, unlike "3x" above, which means no body.
TEST(RTSPMessageReaderTest, BoundsBreakTheStreamAndKeepTheBufferSmall) {
    struct Case {
        const char* name;
        std::string head;
        std::size_t repeatBytes;  // endless filler without a blank line or "$"
    };
    const Case cases[] = {
        {"a 10 MiB head", "RTSP/1.0 200 OK\r\nX-Filler: ", 10u << 20},
        {"a Content-Length of 2^31", "RTSP/1.0 200 OK\r\nContent-Length: 2147483648\r\n\r\n", 0},
        {"a negative Content-Length", "RTSP/1.0 200 OK\r\nContent-Length: -5\r\n\r\n", 0},
        {"a Content-Length past 64 bits",
         "RTSP/1.0 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RTSPMessageReader reader;
        reader.append(bytesOf(c.head));
        bool broken = false;
        std::size_t largest = reader.bufferedBytes();
        const Bytes chunk(65536, 'a');
        // Reading before each append means a chunk is added only while the stream is unbroken, so
        // the buffer peaks at the head limit plus one chunk of 65,536 bytes. With repeatBytes 0
        // the loop runs once.
        for (std::size_t sent = 0; !broken && sent <= c.repeatBytes; sent += chunk.size()) {
            const auto seen = readAll(reader);
            broken = !seen.empty() && seen.back() == "broken";
            if (!broken) reader.append(chunk);
            largest = std::max(largest, reader.bufferedBytes());
        }
        // If the loop ran out after an append, the last chunk is still unread and one more pass
        // decides.
        EXPECT_TRUE(broken || readAll(reader) == std::vector<std::string>{"broken"});
        EXPECT_LE(largest, RTSPMessageReader::kMaxHeadBytes + chunk.size());
        // Has to clear the broken state along with the buffer, or the plain answer below would not
        // be read.
        reader.reset();
        reader.append(bytesOf("RTSP/1.0 200 OK\r\n\r\n"));
        EXPECT_EQ(readAll(reader), std::vector<std::string>{"R200:"});
    }
}

TEST(RTSPMessageReaderTest, AMiBBodyIsStillRead) {
    RTSPMessageReader reader;
    reader.append(bytesOf("RTSP/1.0 200 OK\r\nContent-Length: 1048576\r\n\r\n"));
    // 1 << 20 equals the announced 1048576. This body passes while 2^31 is refused, so the limit
    // lies between them.
    reader.append(Bytes(1 << 20, 'b'));
    auto message = reader.next();
    ASSERT_TRUE(std::holds_alternative<RTSPResponse>(message));
    EXPECT_EQ(std::get<RTSPResponse>(message).body.size(), 1u << 20);
}

}  // namespace
}  // namespace qm
