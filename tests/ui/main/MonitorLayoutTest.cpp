/*
 * Checks the plain functions behind the monitors row, without any widgets: the picture height that
 * fits a row, the height a drag gives, the monitors each canvas and mode shows, and the title,
 * symbol and tint of a slot. Shapes and lineups take the same three flags in the same order:
 * vertical canvas, studio mode, vertical canvas shown.
 */
#include <gtest/gtest.h>

#include "ui/main/MonitorLineup.h"
#include "ui/main/MonitorSizing.h"

namespace qm {
namespace {

TEST(MonitorSizing, EffectiveHeightFitsTheRowUpToTheOperatorsHeight) {
    struct Case {
        const char* what;
        MonitorRowShape shape;
        double width;
        double stored;
        double expected;
    };
    const double wide = 16.0 / 9.0;
    const Case cases[] = {
        {"one live preview, wide row keeps the stored height",
         {false, false, false},
         2000,
         300,
         300},
        {"one live preview fitted", {false, false, false}, 400, 300, 400 / wide},
        {"studio and 9:16 at 1000", {false, true, true}, 1000, 300, 976 / (2 * wide + 0.5625)},
        {"vertical edit and main program", {true, false, false}, 600, 300, 588 / 2.3403},
        {"vertical studio adds the 9:16 program", {true, true, false}, 700, 300, 676 / 2.9028},
        {"showVerticalCanvas means nothing on the vertical canvas",
         {true, false, true},
         600,
         300,
         588 / 2.3403},
        {"unmeasured row keeps the stored height", {false, true, true}, 50, 444, 444},
        // 900 × 600 with the sidebar and the inspector open: all three still side by side, the
        // 9:16 one at its narrowest.
        {"very narrow goes below 120", {false, true, true}, 420, 300, (396 - 88) / (2 * wide)},
        {"9:16 narrowest with one wide", {false, false, true}, 300, 300, (288 - 88) / wide},
        {"two 9:16 at their narrowest", {true, true, false}, 320, 300, (296 - 176) / wide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tolerance is needed because some expected values use rounded aspect sums such as
        // 2.3403.
        EXPECT_NEAR(effectiveMonitorHeight(c.shape, c.width, c.stored), c.expected, 0.01);
    }
    EXPECT_NEAR(effectiveMonitorHeight({false, true, true}, 1000, 300), 237.0, 0.05);
    // Two wide pictures and one portrait: 2 × 1.7778 + 0.5625.
    EXPECT_NEAR(monitorAspectSum({false, true, true}), 4.1181, 1e-4);
    EXPECT_EQ(monitorCount({true, true, false}), 3);
}

// The result is the starting height plus the drag distance, held between 150 and 680.
TEST(MonitorSizing, DragIsClampedAndStartsFromTheStoredHeight) {
    EXPECT_EQ(dragMonitorHeight(300, -1000), 150);
    EXPECT_EQ(dragMonitorHeight(300, 1000), 680);
    EXPECT_EQ(dragMonitorHeight(300, 40), 340);
    const double stored = dragMonitorHeight(300, 100);
    // Starts from the 400 just returned, so moving back by 50 gives 350.
    EXPECT_EQ(dragMonitorHeight(stored, -50), 350);
}

TEST(MonitorLineup, EachCanvasAndModeGivesItsMonitors) {
    using K = MonitorKind;
    using S = MonitorSwitcher;
    using D = DropTarget;
    struct Case {
        bool vertical, studio, showVertical;
        std::vector<MonitorSlot> expected;
    };
    // A slot holds its kind, its switcher, whether it is live, and where drops go. Without studio
    // mode the editing monitor is itself live. The reference monitor of the other canvas comes
    // last and takes no drops.
    const Case cases[] = {
        {false, false, false, {{K::preview, S::main, true, D::preview}}},
        {false,
         true,
         false,
         {{K::preview, S::main, false, D::preview}, {K::program, S::main, true, D::program}}},
        {false,
         true,
         true,
         {{K::preview, S::main, false, D::preview},
          {K::program, S::main, true, D::program},
          {K::vertical, S::vertical, true, D::none}}},
        {false,
         false,
         true,
         {{K::preview, S::main, true, D::preview}, {K::vertical, S::vertical, true, D::none}}},
        {true,
         false,
         true,
         {{K::verticalEdit, S::vertical, true, D::preview}, {K::program, S::main, true, D::none}}},
        {true,
         true,
         false,
         {{K::verticalEdit, S::vertical, false, D::preview},
          {K::verticalProgram, S::vertical, true, D::program},
          {K::program, S::main, true, D::none}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertical << c.studio << c.showVertical);
        EXPECT_EQ(monitorLineup(c.vertical, c.studio, c.showVertical), c.expected);
    }
}

TEST(MonitorLineup, TitlesFollowTheLiveFlag) {
    // Title and tint come from the live flag and not from the kind: a live preview slot reads
    // PROGRAM in red. The drop target is left at its default, as it plays no part here.
    const auto program = monitorFace({MonitorKind::preview, MonitorSwitcher::main, true}, false);
    EXPECT_EQ(program.title, "PROGRAM");
    EXPECT_EQ(program.symbol, "dot.radiowaves.left.and.right");
    EXPECT_EQ(program.tint, ThemeColor::red);
    const auto preview =
        monitorFace({MonitorKind::verticalEdit, MonitorSwitcher::vertical, false}, true);
    EXPECT_EQ(preview.title, "PREVIEW");
    EXPECT_EQ(preview.symbol, "eye");
    EXPECT_EQ(preview.tint, ThemeColor::green);
    // The portrait reference monitor is the exception: though live, it keeps its own title and
    // tint.
    const auto tall = monitorFace({MonitorKind::vertical, MonitorSwitcher::vertical, true}, false);
    EXPECT_EQ(tall.title, "9:16");
    EXPECT_EQ(tall.symbol, "rectangle.portrait");
    EXPECT_EQ(tall.tint, ThemeColor::purple);
}

// Every row of monitors names each of them apart; on the 9:16 canvas the main program shown for
// reference is named by its shape.
TEST(MonitorLineup, NoTwoMonitorsOfARowShareATitle) {
    struct Case {
        bool vertical, studio, showVertical;
        std::vector<std::string> titles;
    };
    // On the vertical canvas without studio mode the live edit monitor is already called PROGRAM,
    // so the main program beside it has to read 16:9 PROGRAM.
    const Case cases[] = {
        {false, false, false, {"PROGRAM"}},
        {false, false, true, {"PROGRAM", "9:16"}},
        {false, true, true, {"PREVIEW", "PROGRAM", "9:16"}},
        {true, false, true, {"PROGRAM", "16:9 PROGRAM"}},
        {true, true, false, {"PREVIEW", "PROGRAM", "16:9 PROGRAM"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertical << c.studio << c.showVertical);
        std::vector<std::string> titles;
        // monitorFace() needs the canvas as well as the slot, because the same main program slot
        // is titled differently on the two canvases.
        for (const MonitorSlot& slot : monitorLineup(c.vertical, c.studio, c.showVertical))
            titles.push_back(monitorFace(slot, c.vertical).title);
        EXPECT_EQ(titles, c.titles);
    }
}

}  // namespace
}  // namespace qm
