#include <gtest/gtest.h>

#include "sources/rtsp/RTSPUrl.h"

namespace qm {
namespace {

TEST(RTSPUrlTest, UsableUrls) {
    struct Case {
        const char* text;
        const char* host;
        int port;
        const char* requestURL;
        std::optional<std::string> username;
        std::optional<std::string> password;
    };
    const Case cases[] = {
        {"rtsp://192.168.1.20/stream1", "192.168.1.20", 554, "rtsp://192.168.1.20/stream1", {}, {}},
        {"rtsp://cam.local:8554/live?ch=1",
         "cam.local",
         8554,
         "rtsp://cam.local:8554/live?ch=1",
         {},
         {}},
        {"rtsp://admin:s3cret@10.0.0.5/h264", "10.0.0.5", 554, "rtsp://10.0.0.5/h264", "admin",
         "s3cret"},
        {"rtsp://us%40er:p%3Aw%20d@127.0.0.1:9000/x", "127.0.0.1", 9000, "rtsp://127.0.0.1:9000/x",
         "us@er", "p:w d"},
        {"rtsp://viewer@127.0.0.1/x", "127.0.0.1", 554, "rtsp://127.0.0.1/x", "viewer", {}},
        {"rtsp://[::1]:8554/cam", "::1", 8554, "rtsp://[::1]:8554/cam", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = RTSPUrl::parse(c.text);
        EXPECT_EQ(url.host, c.host);
        EXPECT_EQ(url.port, c.port);
        EXPECT_EQ(url.requestURL, c.requestURL);
        EXPECT_EQ(url.username, c.username);
        EXPECT_EQ(url.password, c.password);
        EXPECT_FALSE(url.refusedForControlCharacters);
    }
}

TEST(RTSPUrlTest, UnusableUrlsLeaveNoHost) {
    struct Case {
        const char* text;
        bool controlCharacters;
    };
    const Case cases[] = {
        {"rtsp://cam:70000/x", false},
        {"rtsp://cam:0/x", false},
        {"rtsp://cam:-1/x", false},
        {"rtsp:///nohost", false},
        {"not a url at all", false},
        {"rtsp://ad%0Dmin:pw@cam/x", true},
        {"rtsp://admin:p%0A%0DInjected:%20yes@cam/x", true},
        {"rtsp://cam/path%0D%0AX-Evil:%201", true},
        {"rtsp://u:p%00@cam/x", true},
        {"rtsp://u:p%7F@cam/x", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = RTSPUrl::parse(c.text);
        EXPECT_EQ(url.host, "");
        EXPECT_EQ(url.refusedForControlCharacters, c.controlCharacters);
        if (c.controlCharacters) {
            EXPECT_FALSE(url.username);
            EXPECT_FALSE(url.password);
            EXPECT_EQ(url.requestURL, "");
        }
    }
}

}  // namespace
}  // namespace qm
