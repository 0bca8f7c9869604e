/*
 * Maps a RailState to the text, symbol, tint, enabled flag and help of each rail control. The
 * functions hold no state and touch no widgets, so equal states give equal faces. Fields left
 * unset keep the RailFace defaults: enabled, untinted, and with empty text.
 */
#include "ui/main/ControlRailFaces.h"

#include "app/RecordingMessages.h"

namespace qm {

RailFace recordFace(const RailState& state) {
    RailFace face;
    face.label = state.isRecording ? "Stop Recording" : "Record";
    face.symbol = state.isRecording ? "stop.circle.fill" : "record.circle";
    if (state.isRecording) face.tint = ThemeColor::red;
    // A running loop capture blocks the button; loopMenuFace() does the reverse, so neither can be
    // started from the rail during the other.
    face.enabled = !state.isCapturingLoop;
    return face;
}

RailFace recordSettingsFace(const RailState& state) {
    RailFace face;
    face.symbol = state.tracksArmed ? "square.stack.3d.up.fill" : "square.stack.3d.up";
    face.help = "Recording settings: quality + isolated per-source tracks";
    return face;
}

std::optional<RailFace> pauseFace(const RailState& state) {
    if (!state.isRecording) return std::nullopt;
    RailFace face;
    face.label = state.recordingPaused ? "Resume Recording" : "Pause Recording";
    face.symbol = state.recordingPaused ? "play.fill" : "pause.fill";
    if (state.recordingPaused) face.tint = ThemeColor::orange;
    // Armed tracks forbid a pause, never a resume.
    face.enabled = state.recordingPaused || !state.tracksArmed;
    // The paused case is tested first, matching the enabled rule: paused with armed tracks still
    // shows an active Resume with its own help, not the reason why pausing is unavailable.
    if (state.recordingPaused)
        face.help = "Resume — the pause is cut from the file";
    else if (state.tracksArmed)
        face.help =
            "Pause is unavailable while isolated tracks are armed (it would desync the ISO "
            "files)";
    else
        face.help = "Pause the recording";
    return face;
}

RailFace saveReplayFace(const RailState& state) {
    // The label and the help share this text, so both name the same length: 60 gives "Save Replay
    // (60s)".
    const QString seconds = QString::number(wholeSeconds(state.replayDuration));
    RailFace face;
    face.label = "Save Replay (" + seconds + "s)";
    face.symbol = "arrow.counterclockwise.circle.fill";
    face.enabled = state.replayEnabled;
    face.help = state.replayEnabled
                    ? "Save the last " + seconds +
                          "s of Program as a clip in the media library (Show tab → Media)"
                    : "Replay buffer is off — enable it in Settings → General";
    return face;
}

RailFace streamFace(const RailState& state) {
    RailFace face;
    face.symbol = "dot.radiowaves.left.and.right";
    // Live outranks connecting: with two destinations live and a third connecting, the face is a
    // red "LIVE ×2" and the help says "2 destinations". Yellow appears only while none is live.
    if (state.liveCount >= 1) {
        face.label = "LIVE ×" + QString::number(state.liveCount);
        face.tint = ThemeColor::red;
        face.help = "Streaming live to " + QString::number(state.liveCount) + " destination" +
                    (state.liveCount == 1 ? "" : "s");
        return face;
    }
    face.label = "Stream";
    if (state.connecting) face.tint = ThemeColor::yellow;
    face.help = "RTMP streaming destinations";
    return face;
}

RailFace loopMenuFace(const RailState& state) {
    RailFace face;
    face.label = state.isCapturingLoop ? "Capturing…" : "Loop to Media";
    face.symbol = "arrow.triangle.2.circlepath";
    face.enabled = !state.isRecording && !state.isCapturingLoop;
    return face;
}

}  // namespace qm
