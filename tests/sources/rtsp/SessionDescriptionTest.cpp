/*
 * Checks how an SDP body is reduced to a control value and the two H.264 parameter sets, and how
 * that control value is joined to a base URL. The first test uses a realistic body; the other two
 * run tables of small cases, where each row states its full expected result. The expectations do
 * not stop at a failure, so one run reports every row that is wrong.
 */
#include <gtest/gtest.h>

#include "sources/rtsp/SessionDescription.h"

namespace qm {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SessionDescriptionTest, ReadsTheVideoSectionsControlAndParameterSets) {
    // "Z0IAKeKQFAe2AtwEBAaQeJEV" and "aM48gA==" are an SPS and a PPS in base64.
    const std::string body =
        "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\na=control:*\r\n"
        "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
        "a=fmtp:96 packetization-mode=1;sprop-parameter-sets=Z0IAKeKQFAe2AtwEBAaQeJEV,aM48gA==;"
        "profile-level-id=42002a\r\na=control:stream=0\r\n";
    const auto description = SessionDescription::parse(body);
    // The session's own "a=control:*" stands before the first m= line, so it must not be taken for
    // the video's control.
    EXPECT_EQ(description.control, "stream=0");
    ASSERT_TRUE(description.sps && description.pps);
    // 24 base64 characters without padding decode to 24 / 4 * 3 = 18 bytes.
    EXPECT_EQ(description.sps->size(), 18u);
    // The low five bits of the first byte give the NAL unit type: 0x67 is type 7, an SPS, and 0x68
    // below is type 8, a PPS.
    EXPECT_EQ((*description.sps)[0], 0x67);
    EXPECT_EQ(*description.pps, (Bytes{0x68, 0xCE, 0x3C, 0x80}));
}

TEST(SessionDescriptionTest, SectionsAndLineEndings) {
    struct Case {
        const char* name;
        std::string body;
        std::string control;
        // An empty optional means the set was absent or rejected, which is different from a set
        // with no bytes.
        std::optional<Bytes> sps;
        std::optional<Bytes> pps;
    };
    // The short sets decode to counting bytes: AQI= is 1, 2; AwQ= is 3, 4; BQY= is 5, 6 and Bwg=
    // is 7, 8. A row therefore shows which set was picked. AQI without its padding must be
    // refused.
    const Case cases[] = {
        {"LF endings and spaces around lines",
         "v=0\n  m=video 0 RTP/AVP 96  \n a=control:track1\t\n",
         "track1",
         {},
         {}},
        {"two video sections: the later wins",
         "m=video 0 RTP/AVP 96\na=control:first\na=fmtp:96 sprop-parameter-sets=AQI=,AwQ=\n"
         "m=video 0 RTP/AVP 97\na=control:second\na=fmtp:97 sprop-parameter-sets=BQY=,Bwg=\n",
         "second", Bytes{5, 6}, Bytes{7, 8}},
        {"an audio section after the video changes nothing",
         "m=video 0 RTP/AVP 96\r\na=control:video\r\nm=audio 0 RTP/AVP 0\r\na=control:audio\r\n"
         "a=fmtp:0 sprop-parameter-sets=BQY=,Bwg=\r\n",
         "video",
         {},
         {}},
        {"lines before the first media section are skipped",
         "a=control:session\na=fmtp:96 sprop-parameter-sets=AQI=,AwQ=\n",
         "",
         {},
         {}},
        {"no video section", "m=audio 0 RTP/AVP 0\na=control:a\n", "", {}, {}},
        {"empty pieces between separators are skipped",
         "m=video 0 RTP/AVP 96\na=fmtp:96 sprop-parameter-sets=;;,AQI=,,AwQ=,BQY=;x=1\n", "",
         Bytes{1, 2}, Bytes{3, 4}},
        {"a set that is not strict base64 is left out",
         "m=video 0 RTP/AVP 96\na=fmtp:96 sprop-parameter-sets=AQI,A*Q=\n",
         "",
         {},
         {}},
        {"only an SPS",
         "m=video 0 RTP/AVP 96\na=fmtp:96 sprop-parameter-sets=AQI=\n",
         "",
         Bytes{1, 2},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto description = SessionDescription::parse(c.body);
        EXPECT_EQ(description.control, c.control);
        EXPECT_EQ(description.sps, c.sps);
        EXPECT_EQ(description.pps, c.pps);
    }
}

TEST(SessionDescriptionTest, TheFourControlValueJoins) {
    struct Case {
        const char* base;
        const char* control;
        const char* expected;
    };
    // The join adds a slash only where the base lacks one. "*" and an empty control both mean the
    // base itself, and an absolute URL replaces the base, with its scheme recognised in capitals
    // too.
    const Case cases[] = {
        {"rtsp://cam/live/", "trackID=1", "rtsp://cam/live/trackID=1"},
        {"rtsp://cam/live", "trackID=1", "rtsp://cam/live/trackID=1"},
        {"rtsp://cam/live", "*", "rtsp://cam/live"},
        {"rtsp://cam/live", "", "rtsp://cam/live"},
        {"rtsp://cam/live/", "RTSP://other:554/v", "RTSP://other:554/v"},
        {"rtsp://cam/live/", "rtsp://cam/live/stream=0", "rtsp://cam/live/stream=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.control);
        EXPECT_EQ(setupURL(c.base, c.control), c.expected);
    }
}

}  // namespace
}  // namespace qm
