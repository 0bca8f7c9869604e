#pragma once

#include <QString>
#include <chrono>
#include <optional>
#include <vector>

#include "audio/AudioMeters.h"
#include "outputs/StreamDestination.h"
#include "outputs/StreamState.h"
#include "outputs/StreamStatusText.h"
#include "outputs/SystemExtensionManager.h"

namespace qm {

// What the status page's six rows are made from.
struct StatusFacts {
    SystemExtensionManager::Status extensionStatus;
    bool audioDriverInstalled = false;
    bool ndiSending = false;
    std::size_t ndiSourceCount = 0;
    std::size_t sourceCount = 0;
    bool isRecording = false;
    bool isCapturingLoop = false;
    bool ndiAvailable = true;
};

struct StatusRow {
    bool ok = false;  // green dot, else grey
    QString label;
    QString value;
    bool operator==(const StatusRow&) const = default;
};

std::vector<StatusRow> statusRows(const StatusFacts& facts);

// One audio channel's buffer figures; `warning` (orange dot and text) after an underrun.
struct AudioHealthLine {
    QString figures;
    bool warning = false;
};
AudioHealthLine audioHealthLine(const AudioChannelHealth& health);

// One destination on the status page.
enum class StreamLineColor { secondary, orange, red };
struct StreamStatusLine {
    StreamDotColor dot = StreamDotColor::idle;
    QString canvasLabel;  // "16:9" or "9:16"
    QString text;
    StreamLineColor color = StreamLineColor::secondary;
};
StreamStatusLine streamStatusLine(const StreamDestination& destination, const StreamState& state,
                                  const std::optional<StreamHealth>& health,
                                  std::chrono::system_clock::time_point now);

}  // namespace qm
