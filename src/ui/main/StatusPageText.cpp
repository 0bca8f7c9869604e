/*
 * Words the status page: the health rows, an audio channel's figures and a stream destination's
 * line. The functions take snapshots and return plain values, leaving the drawing to the caller.
 * Dots and texts are worked out separately, so a new state has to be handled in both.
 */
#include "ui/main/StatusPageText.h"

namespace qm {

namespace {

// Only a failure carries the status message; the other states have fixed wording.
QString extensionValue(const SystemExtensionManager::Status& status) {
    using Kind = SystemExtensionManager::Status::Kind;
    switch (status.kind) {
        case Kind::unknown:
            return QStringLiteral("Not installed");
        case Kind::activating:
            return QStringLiteral("Activating…");
        case Kind::needsUserApproval:
            return QStringLiteral("Awaiting approval");
        case Kind::activated:
            return QStringLiteral("Active");
        case Kind::failed:
            return QStringLiteral("Failed: ") + QString::fromStdString(status.message);
    }
    // Every listed kind returns above, so this serves only a value outside the enumeration.
    return {};
}

// Recording wins when a loop is being captured at the same time.
QString recordingValue(const StatusFacts& facts) {
    if (facts.isRecording) return QStringLiteral("● Recording");
    if (facts.isCapturingLoop) return QStringLiteral("Capturing loop…");
    return QStringLiteral("Idle");
}

}  // namespace

std::vector<StatusRow> statusRows(const StatusFacts& facts) {
    using Kind = SystemExtensionManager::Status::Kind;
    const QString noNDI = QStringLiteral("NDI runtime not installed");
    // The rows come back in this fixed order, and none is left out when its feature is off. For
    // both NDI rows the text tests availability before anything else, so a missing runtime is
    // named instead of "Off" or a count of 0.
    return {
        {facts.extensionStatus.kind == Kind::activated, QStringLiteral("Virtual camera"),
         extensionValue(facts.extensionStatus)},
        {facts.audioDriverInstalled, QStringLiteral("Quillmarrow audio devices"),
         facts.audioDriverInstalled ? QStringLiteral("Mic + Speaker + System installed")
                                    : QStringLiteral("Not installed / update needed")},
        {facts.ndiSending, QStringLiteral("NDI output"),
         !facts.ndiAvailable ? noNDI
         : facts.ndiSending  ? QStringLiteral("Sending “Quillmarrow Program”")
                             : QStringLiteral("Off")},
        {facts.ndiSourceCount != 0, QStringLiteral("NDI sources on network"),
         facts.ndiAvailable ? QString::number(facts.ndiSourceCount) : noNDI},
        {facts.sourceCount > 0, QStringLiteral("Active sources"),
         QString::number(facts.sourceCount)},
        {facts.isRecording || facts.isCapturingLoop, QStringLiteral("Recording"),
         recordingValue(facts)},
    };
}

// Trims and drops are added only when there are some: a 12 ms buffer with no underruns and 3 trims
// reads "12 ms buffer · 0 underruns · 3 drift trims". Only underruns raise the warning; trims and
// drops alone don't.
AudioHealthLine audioHealthLine(const AudioChannelHealth& health) {
    QString figures =
        QStringLiteral("%1 ms buffer · %2 underruns").arg(health.bufferMS).arg(health.underruns);
    if (health.trims >= 1) figures += QStringLiteral(" · %1 drift trims").arg(health.trims);
    if (health.overflows >= 1) figures += QStringLiteral(" · %1 drops").arg(health.overflows);
    return {figures, health.underruns >= 1};
}

// The current time is passed in rather than read here, so the same inputs give the same line.
StreamStatusLine streamStatusLine(const StreamDestination& destination, const StreamState& state,
                                  const std::optional<StreamHealth>& health,
                                  std::chrono::system_clock::time_point now) {
    StreamStatusLine line;
    line.dot = streamDotColor(state);
    line.canvasLabel = destination.effectiveCanvas() == StreamCanvas::vertical
                           ? QStringLiteral("9:16")
                           : QStringLiteral("16:9");
    // Health figures are used only while live. A live stream without figures yet falls through to
    // the status text in the secondary colour, and figures left from an earlier state are ignored.
    if (state.kind == StreamState::Kind::live && health) {
        line.text = streamHealthText(*health);
        line.color =
            streamHealthIsWarning(*health) ? StreamLineColor::orange : StreamLineColor::secondary;
    } else {
        line.text = streamStatusText(destination.platform, state, now);
        line.color = state.kind == StreamState::Kind::error ? StreamLineColor::red
                                                            : StreamLineColor::secondary;
    }
    return line;
}

}  // namespace qm
