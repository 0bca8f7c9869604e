/*
 * Turns a destination's state and health figures into the operator's text, the go-live button's
 * group and the status dot's colour. The functions here store nothing between calls, and the
 * current time comes in as an argument. Each switch names every state kind and has no default; the
 * return after it covers a value outside the enum.
 */
#include "outputs/StreamStatusText.h"

#include <algorithm>

#include "outputs/StreamPlatformForm.h"

namespace qm {

QString streamStatusText(StreamPlatform platform, const StreamState& state,
                         std::chrono::system_clock::time_point now) {
    switch (state.kind) {
        case StreamState::Kind::idle:
            return platformDisplayName(platform);
        case StreamState::Kind::connecting:
            return QStringLiteral("Connecting…");
        case StreamState::Kind::live: {
            // A wall clock set back never shows a negative clock.
            const auto seconds = std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::seconds>(now - state.since).count());
            // Minutes run on past 59 instead of turning into hours: 3605 seconds give 60 and 5,
            // and the zero-padded width of 2 makes that "60:05".
            return QStringLiteral("LIVE · %1:%2")
                .arg(seconds / 60)
                .arg(seconds % 60, 2, 10, QLatin1Char('0'));
        }
        case StreamState::Kind::reconnecting:
            return QStringLiteral("Reconnecting… (try %1)").arg(state.attempt);
        case StreamState::Kind::error:
            return QString::fromStdString(state.message);
    }
    return {};
}

QString streamHealthText(const StreamHealth& health) {
    // 5800 kbps is shown as "5.8".
    QString text = QString::asprintf("%.1f", double(health.kbps) / 1000.0) +
                   QStringLiteral(" Mbps · %1 fps").arg(health.encoderFPS);
    if (streamHealthIsWarning(health))
        text += QStringLiteral(" · %1 dropped").arg(health.droppedFrames);
    return text;
}

bool streamHealthIsWarning(const StreamHealth& health) { return health.droppedFrames >= 1; }

// A reconnecting destination counts as active because its session is still running, while an error
// has already ended the session.
StreamStateGroup streamStateGroup(const StreamState& state) {
    switch (state.kind) {
        case StreamState::Kind::idle:
        case StreamState::Kind::error:
            return StreamStateGroup::stopped;
        case StreamState::Kind::connecting:
        case StreamState::Kind::live:
        case StreamState::Kind::reconnecting:
            return StreamStateGroup::active;
    }
    return StreamStateGroup::stopped;
}

StreamDotColor streamDotColor(const StreamState& state) {
    switch (state.kind) {
        case StreamState::Kind::idle:
            return StreamDotColor::idle;
        // Error and reconnecting share orange, so only the status text tells them apart.
        case StreamState::Kind::error:
            return StreamDotColor::orange;
        case StreamState::Kind::connecting:
            return StreamDotColor::yellow;
        case StreamState::Kind::reconnecting:
            return StreamDotColor::orange;
        case StreamState::Kind::live:
            return StreamDotColor::red;
    }
    return StreamDotColor::idle;
}

}  // namespace qm
