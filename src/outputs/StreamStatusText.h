#pragma once

#include <QString>
#include <chrono>

#include "outputs/StreamPlatform.h"
#include "outputs/StreamState.h"

namespace qm {

// The one-line status of a destination: the platform's name while idle, the live clock
// ("LIVE · 60:05") counted from `since` to `now`, or the engine's own text.
QString streamStatusText(StreamPlatform platform, const StreamState& state,
                         std::chrono::system_clock::time_point now);

// A live destination's figures: "5.8 Mbps · 30 fps", then " · 12 dropped" once frames were lost.
QString streamHealthText(const StreamHealth& health);
// True when the health line is a warning (frames were dropped).
bool streamHealthIsWarning(const StreamHealth& health);

// The panel's two groups of states: what the go-live button does for each.
enum class StreamStateGroup { stopped, active };
StreamStateGroup streamStateGroup(const StreamState& state);

// The colour of a destination's status dot; `idle` is the secondary colour at 35 %.
enum class StreamDotColor { idle, orange, yellow, red };
StreamDotColor streamDotColor(const StreamState& state);

}  // namespace qm
