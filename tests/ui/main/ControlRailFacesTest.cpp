/*
 * Checks the functions that turn a rail state into what a button shows: label, help, tint, symbol
 * and whether it is enabled. They need neither widgets nor an application, so each test walks a
 * table of states and expected faces. State fields that a row leaves out keep their defaults,
 * which makes {} the idle rail.
 */
#include <gtest/gtest.h>

#include "ui/main/ControlRailFaces.h"

namespace qm {
namespace {

TEST(ControlRailFaces, RecordingPauseAndLoopFollowTheRecordingState) {
    // An empty pause text means that pauseFace() must return nothing, so the button is absent and
    // not merely disabled; the other pause columns are then not compared.
    struct Case {
        const char* name;
        RailState state;
        QString record, pause, pauseHelp, loop;
        bool recordEnabled, pauseEnabled, loopEnabled;
        std::optional<ThemeColor> pauseTint;
    };
    // Armed tracks block a new pause but not the way out of one: with tracksArmed alone the button
    // is disabled, and with recordingPaused as well it still offers Resume. Recording and loop
    // capture exclude each other, so each disables the other's button.
    const std::vector<Case> cases{
        {"idle", {}, "Record", "", "", "Loop to Media", true, false, true, {}},
        {"recording",
         {.isRecording = true},
         "Stop Recording",
         "Pause Recording",
         "Pause the recording",
         "Loop to Media",
         true,
         true,
         false,
         {}},
        {"paused",
         {.isRecording = true, .recordingPaused = true},
         "Stop Recording",
         "Resume Recording",
         "Resume — the pause is cut from the file",
         "Loop to Media",
         true,
         true,
         false,
         ThemeColor::orange},
        {"armed",
         {.isRecording = true, .tracksArmed = true},
         "Stop Recording",
         "Pause Recording",
         "Pause is unavailable while isolated tracks are armed (it would desync the ISO files)",
         "Loop to Media",
         true,
         false,
         false,
         {}},
        {"armed while paused: the resume stays",
         {.isRecording = true, .recordingPaused = true, .tracksArmed = true},
         "Stop Recording",
         "Resume Recording",
         "Resume — the pause is cut from the file",
         "Loop to Media",
         true,
         true,
         false,
         ThemeColor::orange},
        {"capturing a loop",
         {.isCapturingLoop = true},
         "Record",
         "",
         "",
         "Capturing…",
         false,
         false,
         false,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recordFace(c.state).label, c.record);
        EXPECT_EQ(recordFace(c.state).enabled, c.recordEnabled);
        const auto pause = pauseFace(c.state);
        EXPECT_EQ(pause.has_value(), !c.pause.isEmpty());
        if (pause) {
            EXPECT_EQ(pause->label, c.pause);
            EXPECT_EQ(pause->help, c.pauseHelp);
            EXPECT_EQ(pause->enabled, c.pauseEnabled);
            EXPECT_EQ(pause->tint, c.pauseTint);
        }
        EXPECT_EQ(loopMenuFace(c.state).label, c.loop);
        EXPECT_EQ(loopMenuFace(c.state).enabled, c.loopEnabled);
    }
    // Record's tint and the settings symbol are not columns of the table, so they are checked on
    // their own.
    EXPECT_EQ(recordFace({.isRecording = true}).tint, ThemeColor::red);
    EXPECT_EQ(recordSettingsFace({}).symbol, "square.stack.3d.up");
    EXPECT_EQ(recordSettingsFace({.tracksArmed = true}).symbol, "square.stack.3d.up.fill");
}

// The duration is cut to whole seconds and not rounded, so 120.9 reads 120s. A value too large for
// a 64-bit integer, such as 1e300, stops at 9223372036854775807, since a plain cast of such a
// double is undefined in C++.
TEST(ControlRailFaces, SaveReplayShowsWholeSecondsAndSaturates) {
    struct Case {
        RailState state;
        QString label, help;
        bool enabled;
    };
    // Rows without replayEnabled expect an enabled button, so the buffer counts as on by default.
    // When it is off, the label keeps its seconds and the help gives the reason instead.
    const std::vector<Case> cases{
        {{.replayDuration = 30},
         "Save Replay (30s)",
         "Save the last 30s of Program as a clip in the media library (Show tab → Media)",
         true},
        {{.replayDuration = 120.9},
         "Save Replay (120s)",
         "Save the last 120s of Program as a clip in the media library (Show tab → Media)",
         true},
        {{.replayEnabled = false, .replayDuration = 60},
         "Save Replay (60s)",
         "Replay buffer is off — enable it in Settings → General",
         false},
        {{.replayDuration = 1e300},
         "Save Replay (9223372036854775807s)",
         "Save the last 9223372036854775807s of Program as a clip in the media library (Show tab → "
         "Media)",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        const auto face = saveReplayFace(c.state);
        EXPECT_EQ(face.label, c.label);
        EXPECT_EQ(face.help, c.help);
        EXPECT_EQ(face.enabled, c.enabled);
    }
}

TEST(ControlRailFaces, StreamButtonCountsLiveDestinations) {
    struct Case {
        RailState state;
        QString label, help;
        std::optional<ThemeColor> tint;
    };
    // A live destination outranks one that is connecting: with 3 live and another connecting the
    // button is red and reads ×3. With none live, connecting changes only the tint. The help text
    // has a singular for exactly one destination.
    const std::vector<Case> cases{
        {{}, "Stream", "RTMP streaming destinations", {}},
        {{.connecting = true}, "Stream", "RTMP streaming destinations", ThemeColor::yellow},
        {{.liveCount = 1}, "LIVE ×1", "Streaming live to 1 destination", ThemeColor::red},
        {{.liveCount = 3, .connecting = true},
         "LIVE ×3",
         "Streaming live to 3 destinations",
         ThemeColor::red},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        const auto face = streamFace(c.state);
        EXPECT_EQ(face.label, c.label);
        EXPECT_EQ(face.help, c.help);
        EXPECT_EQ(face.tint, c.tint);
    }
}

}  // namespace
}  // namespace qm
