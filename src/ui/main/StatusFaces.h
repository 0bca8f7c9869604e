#pragma once

#include <QColor>
#include <QString>
#include <optional>

#include "outputs/SystemExtensionManager.h"
#include "ui/kit/Theme.h"

namespace qm {

class StatusStats;

// "m:ss" below an hour, then "h:mm:ss".
QString formatElapsedSeconds(int seconds);

// The read-outs' colours: red when low, yellow when getting there, else secondary.
QColor diskFreeColor(int percent);
QColor fpsColor(int fps);

// An indicator pill of the status strip.
struct StatusPill {
    QString label;
    ThemeColor accent;
    bool active = false;
    std::optional<QString> value;
    QString help;

    bool operator==(const StatusPill&) const = default;
};

StatusPill recordingPill(const StatusStats& stats);
StatusPill livePill(const StatusStats& stats);
// The NDI sources seen on the network and whether Program is published, or that there is no NDI
// runtime to do either.
StatusPill ndiPill(int sourceCount, bool sending, bool available = true);
// On only with the camera module in place and the camera switched on.
StatusPill cameraPill(const SystemExtensionManager::Status& status, bool enabled);
// Shown only while the sound server does not answer.
StatusPill soundServerPill();

}  // namespace qm
