/*
 * Checks four free functions against tables of inputs and expected results: two set the split
 * between the sidebar's panes, one recognises RTSP addresses and one words a tooltip.
 */
#include <gtest/gtest.h>

#include "ui/editing/SidebarActions.h"

namespace qm {
namespace {

TEST(SidebarSplit, ADragMovesTheFractionWithinItsBoundsAndTinyHeightsSkipTheDivision) {
    struct Case {
        double start, height, translation, expected;
    };
    // The results fit (start * height + translation) / max(height, 1), held to 0.15..0.85. Height
    // 0.5 gives 0.25 + 0.1 = 0.35 with no division, and height 0 gives 5, cut to 0.85.
    const Case cases[] = {
        {0.5, 600, 60, 0.6}, {0.5, 600, -60, 0.4}, {0.5, 600, 600, 0.85}, {0.5, 600, -600, 0.15},
        {0.3, 400, 0, 0.3},  {0.5, 1, 0.2, 0.7},   {0.5, 0.5, 0.1, 0.35}, {0.5, 0, 5, 0.85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.height << " " << c.translation);
        EXPECT_DOUBLE_EQ(dragLayersFraction(c.start, c.height, c.translation), c.expected);
    }
}

TEST(SidebarSplit, TheLayersPaneTakesItsShareButLeavesAndKeeps120Points) {
    struct Case {
        double height, fraction, expected;
    };
    // The 120 points kept for the pane win over the 120 left for the rest: at height 200 the share
    // of 170 is cut to 80, then raised to 120. At 600, 510 is cut to 480 and 90 is raised to 120.
    const Case cases[] = {
        {600, 0.5, 300},  {600, 0.85, 480}, {600, 0.15, 120},
        {200, 0.85, 120}, {100, 0.5, 120},  {1000, 0.85, 850},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " " << c.fraction);
        EXPECT_DOUBLE_EQ(layersPaneHeight(c.height, c.fraction), c.expected);
    }
}

TEST(RTSPAddress, OnlyAnRTSPSchemeInAnyCaseWithBlanksAround) {
    // The scheme must be exactly rtsp followed by both slashes, so rtsps and a single slash are
    // refused.
    const std::pair<const char*, bool> cases[] = {
        {"rtsp://cam", true}, {" RTSP://Cam ", true}, {"rtsps://cam", false}, {"http://cam", false},
        {"", false},          {"rtsp:/cam", false},
    };
    for (const auto& [url, accepted] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(isRTSPAddress(url), accepted);
    }
}

TEST(OutputPins, TheHelpSaysWhetherTheOutputFollowsOrIsPinned) {
    EXPECT_EQ(outputPinHelp("16:9", true),
              "16:9 output FOLLOWS scene clicks — click to pin its current look instead");
    EXPECT_EQ(outputPinHelp("9:16", false),
              "9:16 output is PINNED (scene clicks won't change it) — click to re-arm");
}

}  // namespace
}  // namespace qm
