/*
 * Table-driven checks of the rules that turn speech and video answers into usable values: a sample
 * rate out of a MIME type, a WAV file around raw samples, a video address out of a finished
 * operation, and a price out of a model name. Every test loops over its cases and names the
 * current one with SCOPED_TRACE, so a failure shows which input broke. No server, client or event
 * loop is involved.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <cstring>

#include "ai/SpeechAudio.h"
#include "ai/VeoVideo.h"

namespace qm {
namespace {

// WAV numbers are little-endian, so the loop starts at the highest byte and shifts it up: 24 00 00
// 00 in hex reads as 36. The caller must make sure that four bytes exist at this position.
std::uint32_t read32(const QByteArray& bytes, int at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | std::uint8_t(bytes[at + i]);
    return value;
}

std::uint16_t read16(const QByteArray& bytes, int at) {
    return std::uint16_t(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8);
}

// The digits after a lower-case "rate=" count up to the first other character, so "22050Hz" gives
// 22050. A missing, zero or unreadable rate, one above 768000 or one too long for an integer gives
// 24000.
TEST(SpeechAudioTest, SampleRateFromMime) {
    struct Case {
        const char* mime;
        int rate;
    };
    for (const Case& c : {Case{"audio/L16;codec=pcm;rate=16000", 16000},
                          {"audio/L16", 24000},
                          {"audio/L16;rate=24000", 24000},
                          {"audio/L16;rate=abc", 24000},
                          {"audio/L16;rate=22050Hz", 22050},
                          {"audio/L16;RATE=16000", 24000},
                          {"audio/L16;rate=0", 24000},
                          {"audio/L16;rate=768000", 768000},
                          {"audio/L16;rate=768001", 24000},
                          {"audio/L16;rate=99999999999999999999999", 24000}}) {
        SCOPED_TRACE(c.mime);
        EXPECT_EQ(sampleRateFromMime(QString::fromUtf8(c.mime)), c.rate);
    }
}

TEST(SpeechAudioTest, MakeWAVWritesTheHeaderAndCopiesTheSamples) {
    struct Case {
        int samples, rate;
    };
    // The first number counts bytes, not 16-bit samples. Seven bytes show that an odd length gets
    // no padding byte: the file has 51 bytes and its RIFF size field holds 43.
    for (const Case& c : {Case{48000, 16000}, {7, 24000}, {0, 768000}}) {
        SCOPED_TRACE(c.samples);
        const QByteArray samples(c.samples, '\x5a');
        const QByteArray wav = makeWAV(samples, c.rate, 1, 16);
        // This stops the test on a wrong size, because the reads below index into the header
        // without checks.
        ASSERT_EQ(wav.size(), 44 + c.samples);
        EXPECT_EQ(wav.left(4), "RIFF");
        EXPECT_EQ(read32(wav, 4), std::uint32_t(36 + c.samples));
        EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
        EXPECT_EQ(read32(wav, 16), 16u);
        EXPECT_EQ(read16(wav, 20), 1u);
        EXPECT_EQ(read16(wav, 22), 1u);
        EXPECT_EQ(read32(wav, 24), std::uint32_t(c.rate));
        // One channel of 16 bits takes 2 bytes per frame, so 24000 Hz gives 48000 bytes per
        // second.
        EXPECT_EQ(read32(wav, 28), std::uint32_t(c.rate * 2));
        EXPECT_EQ(read16(wav, 32), 2u);
        EXPECT_EQ(read16(wav, 34), 16u);
        EXPECT_EQ(wav.mid(36, 4), "data");
        EXPECT_EQ(read32(wav, 40), std::uint32_t(c.samples));
        EXPECT_EQ(wav.mid(44), samples);
    }
}

// Within a prediction, video.uri wins over videoUri. An empty sample list or a sample without a
// uri counts as absent, and a uri that is not a string gives no value.
TEST(VeoVideoTest, VideoURIPrefersTheGeneratedSampleAndFallsBackToPredictions) {
    struct Case {
        const char* name;
        const char* operation;
        std::optional<QString> uri;
    };
    for (
        const Case& c : {
            Case{
                "generated sample",
                R"({"response":{"generateVideoResponse":{"generatedSamples":[{"video":{"uri":"a"}}]},
                      "predictions":[{"videoUri":"b"}]}})",
                "a"},
            {"prediction's videoUri", R"({"response":{"predictions":[{"videoUri":"b"}]}})", "b"},
            {"prediction's video uri",
             R"({"response":{"predictions":[{"video":{"uri":"c"},"videoUri":"d"}]}})", "c"},
            {"empty samples fall back",
             R"({"response":{"generateVideoResponse":{"generatedSamples":[]},
                  "predictions":[{"videoUri":"b"}]}})",
             "b"},
            {"sample without uri falls back",
             R"({"response":{"generateVideoResponse":{"generatedSamples":[{"video":{}}]},
                  "predictions":[{"videoUri":"b"}]}})",
             "b"},
            {"no response", R"({"done":true})", std::nullopt},
            {"uri not a string", R"({"response":{"predictions":[{"videoUri":3}]}})", std::nullopt},
        }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(veoVideoURI(QJsonDocument::fromJson(c.operation).object()), c.uri);
    }
}

// The name is matched without regard to case, and "lite" is decided before "fast", so
// "veo-lite-fast" costs 0.04 and not 0.15.
TEST(VeoVideoTest, CostPerSecond) {
    struct Case {
        const char* model;
        double price;
    };
    for (const Case& c : {Case{"veo-3.1-fast-generate-preview", 0.15},
                          {"veo-3.1-LITE", 0.04},
                          {"veo-lite-fast", 0.04},
                          {"veo-3.1-generate-preview", 0.35}}) {
        SCOPED_TRACE(c.model);
        EXPECT_DOUBLE_EQ(veoCostPerSecond(QString::fromUtf8(c.model)), c.price);
    }
}

}  // namespace
}  // namespace qm
