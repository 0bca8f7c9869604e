#include <gtest/gtest.h>

#include "app/StatusStats.h"
#include "ui/main/StatusFaces.h"

namespace qm {
namespace {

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

    stats.setRecordingSeconds(0);
    EXPECT_EQ(recordingPill(stats),
              (StatusPill{"REC", ThemeColor::red, true, "0:00", "Recording — 0:00"}));

    stats.setLiveSeconds(725);
    stats.setLiveStreamCount(1);
    EXPECT_EQ(livePill(stats).value, "12:05");
    EXPECT_EQ(livePill(stats).help, "Streaming to 1 destination — 12:05");
    stats.setLiveStreamCount(3);
    EXPECT_EQ(livePill(stats).value, "3 · 12:05");
    EXPECT_EQ(livePill(stats).help, "Streaming to 3 destinations — 12:05");
}

}  // namespace
}  // namespace qm
