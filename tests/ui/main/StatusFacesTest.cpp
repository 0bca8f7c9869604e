/*
 * Checks the functions that turn status figures into the texts, colours and pills of the status
 * display. They work on plain values, so no window or model is built. A StatusPill is compared
 * whole, in the order label, accent, active, value and help text.
 */
#include <gtest/gtest.h>

#include "app/StatusStats.h"
#include "ui/main/StatusFaces.h"

namespace qm {
namespace {

// Hours appear only from 3600 s on, and the leading figure is not padded. The colour pairs sit on
// both sides of each limit: disk space is red up to 7 percent, yellow from 8 to 19 and plain from
// 20; the frame rate turns yellow at 35 and plain at 50.
TEST(StatusFaces, ElapsedTimeAndReadOutColours) {
    const std::pair<int, const char*> times[] = {
        {0, "0:00"}, {7, "0:07"}, {3599, "59:59"}, {3600, "1:00:00"}, {36000, "10:00:00"}};
    for (const auto& [seconds, text] : times) EXPECT_EQ(formatElapsedSeconds(seconds), text);

    const QColor red = themeColor(ThemeColor::red);
    const QColor yellow = themeColor(ThemeColor::yellow);
    const QColor secondary = foregroundColor(Foreground::secondary);
    const std::pair<int, QColor> disk[] = {{7, red}, {8, yellow}, {19, yellow}, {20, secondary}};
    for (const auto& [percent, color] : disk) EXPECT_EQ(diskFreeColor(percent), color) << percent;
    const std::pair<int, QColor> fps[] = {{34, red}, {35, yellow}, {49, yellow}, {50, secondary}};
    for (const auto& [rate, color] : fps) EXPECT_EQ(fpsColor(rate), color) << rate;
}

TEST(StatusFaces, RecordingAndLivePills) {
    StatusStats stats;
    EXPECT_EQ(recordingPill(stats),
              (StatusPill{"REC", ThemeColor::red, false, std::nullopt, "Not recording"}));
    EXPECT_EQ(livePill(stats),
              (StatusPill{"LIVE", ThemeColor::purple, false, std::nullopt, "Not streaming"}));

    // Zero seconds is a running recording; only an unset figure means idle.
    stats.setRecordingSeconds(0);
    EXPECT_EQ(recordingPill(stats),
              (StatusPill{"REC", ThemeColor::red, true, "0:00", "Recording — 0:00"}));

    // 725 s is 12 × 60 + 5, hence 12:05. A single destination goes without a count in the value,
    // while three put theirs in front.
    stats.setLiveSeconds(725);
    stats.setLiveStreamCount(1);
    EXPECT_EQ(livePill(stats).value, "12:05");
    EXPECT_EQ(livePill(stats).help, "Streaming to 1 destination — 12:05");
    stats.setLiveStreamCount(3);
    EXPECT_EQ(livePill(stats).value, "3 · 12:05");
    EXPECT_EQ(livePill(stats).help, "Streaming to 3 destinations — 12:05");
}

// Sending alone lights the pill, whatever the count. A count of 0 leaves the value out, and 1
// takes the singular.
TEST(StatusFaces, TheNDIPillCountsTheNetworksSourcesAndShowsTheOutput) {
    struct Case {
        int sources;
        bool sending;
        std::optional<QString> value;
        const char* help;
    };
    const Case cases[] = {
        {0, false, std::nullopt, "0 NDI sources on the network · output off — click to toggle"},
        {1, true, "1", "1 NDI source on the network · output on — click to toggle"},
        {3, false, "3", "3 NDI sources on the network · output off — click to toggle"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ndiPill(c.sources, c.sending),
                  (StatusPill{"NDI", ThemeColor::blue, c.sending, c.value, c.help}));
    }
    // The third argument says whether the runtime is there; the calls above leave it out and get
    // the installed texts.
    EXPECT_EQ(ndiPill(0, false, false),
              (StatusPill{"NDI", ThemeColor::blue, false, std::nullopt,
                          "NDI runtime not installed — NDI sources and output are unavailable"}));
}

TEST(StatusFaces, TheCameraPillIsOnOnlyWithTheModuleInPlace) {
    using Kind = SystemExtensionManager::Status::Kind;
    struct Case {
        Kind kind;
        bool enabled;
        bool active;
        const char* help;
    };
    const Case cases[] = {
        {Kind::failed, true, false, "Virtual camera not installed"},
        {Kind::unknown, true, false, "Virtual camera not installed"},
        {Kind::activating, false, false, "Virtual camera not installed"},
        {Kind::activated, true, true, "Virtual camera on — click to turn off"},
        {Kind::activated, false, false, "Virtual camera off — click to turn on"},
    };
    for (const Case& c : cases) {
        // Every case carries the message “boom”, and none may show it. Being enabled counts only
        // once the module is activated.
        const StatusPill pill = cameraPill({c.kind, "boom"}, c.enabled);
        EXPECT_EQ(pill.label, "CAM");
        EXPECT_EQ(pill.accent, ThemeColor::green);
        EXPECT_EQ(pill.active, c.active) << c.help;
        EXPECT_EQ(pill.help, c.help);
        EXPECT_FALSE(pill.value);
    }
}

}  // namespace
}  // namespace qm
