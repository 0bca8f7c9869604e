/*
 * Checks that a stream key is replaced by a placeholder in text, and that FFmpeg's log lines pass
 * through that replacement before they are stored. The capture takes the filter as a callback and
 * collects lines only while a Scope is open.
 */
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include "outputs/StreamKeyFilter.h"
#include "platform/codec/FfmpegLogCapture.h"

namespace qm {
namespace {

TEST(StreamKeyFilter, RemovesEveryOccurrenceWithTheBandwidthSuffix) {
    struct Case {
        std::string text, key, expected;
    };
    const Case cases[] = {
        {"Sending publish command for 'live_1'", "live_1", "Sending publish command for '<key>'"},
        {"a live_1?bandwidthtest=true b live_1", "live_1", "a <key> b <key>"},
        {"no secret here", "live_1", "no secret here"},
        {"key key", "key", "<key> <key>"},
        {"anything", "", "anything"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(withoutStreamKey(c.text, c.key), c.expected);
    }
}

TEST(FfmpegLogCapture, KeepsThisThreadsFilteredErrorsOnly) {
    ffmpeg::FfmpegLogCapture capture(
        [](const std::string& line) { return withoutStreamKey(line, "sk_secret"); });
    {
        ffmpeg::FfmpegLogCapture::Scope scope(capture);
        av_log(nullptr, AV_LOG_ERROR, "Server error: %s\n", "NetStream.Publish.BadName");
        av_log(nullptr, AV_LOG_WARNING, "Publishing '%s' failed\n", "sk_secret");
        // This debug line is dropped for its level, not just filtered: the text before the key
        // must be missing as well.
        av_log(nullptr, AV_LOG_DEBUG, "Sending publish command for '%s'\n", "sk_secret");
    }
    // The scope has closed, so this error must not reach the capture despite its level.
    av_log(nullptr, AV_LOG_ERROR, "outside any scope\n");
    const auto text = capture.text();
    EXPECT_NE(text.find("NetStream.Publish.BadName"), std::string::npos) << text;
    EXPECT_NE(text.find("Publishing '<key>' failed"), std::string::npos) << text;
    EXPECT_EQ(text.find("sk_secret"), std::string::npos) << text;
    EXPECT_EQ(text.find("Sending publish"), std::string::npos) << text;
    EXPECT_EQ(text.find("outside"), std::string::npos) << text;
    capture.clear();
    EXPECT_TRUE(capture.text().empty());
}

}  // namespace
}  // namespace qm
