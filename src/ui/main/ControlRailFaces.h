#pragma once

#include <QString>
#include <optional>

#include "ui/kit/Theme.h"

namespace qm {

// How one control of the rail looks: its text, symbol, tint, whether it can be pressed and its
// help. The rail's widgets only show these.
struct RailFace {
    QString label;
    QString symbol;
    std::optional<ThemeColor> tint;
    bool enabled = true;
    QString help;

    bool operator==(const RailFace&) const = default;
};

// What the rail shows of the model.
struct RailState {
    bool isRecording = false;
    bool recordingPaused = false;
    bool isCapturingLoop = false;
    bool tracksArmed = false;
    bool replayEnabled = true;
    double replayDuration = 60;
    int liveCount = 0;
    bool connecting = false;
};

RailFace recordFace(const RailState& state);
RailFace recordSettingsFace(const RailState& state);
// Present only while recording.
std::optional<RailFace> pauseFace(const RailState& state);
RailFace saveReplayFace(const RailState& state);
RailFace streamFace(const RailState& state);
RailFace loopMenuFace(const RailState& state);

}  // namespace qm
