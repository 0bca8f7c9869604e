/*
 * Turns status numbers into the text, colours and pills of the status strip. Each pill function
 * picks its inactive face first, then builds the value and help text for the active one. The
 * functions keep no state, and pills compare by value, so a caller can tell whether a face has
 * changed.
 */
#include "ui/main/StatusFaces.h"

#include "app/StatusStats.h"

namespace qm {

// 75 gives "1:15", 3599 gives "59:59" and 3725 gives "1:02:05". Negative input is not handled
// here; the recording and live pills rule it out before calling.
QString formatElapsedSeconds(int seconds) {
    const int hours = seconds / 3600;
    const int minutes = (seconds % 3600) / 60;
    const int rest = seconds % 60;
    if (seconds < 3600) {
        return QString::asprintf("%d:%02d", minutes, rest);
    }
    return QString::asprintf("%d:%02d:%02d", hours, minutes, rest);
}

// 7 percent is still red, 8 to 19 are yellow, and 20 upwards is secondary.
QColor diskFreeColor(int percent) {
    if (percent <= 7) return themeColor(ThemeColor::red);
    if (percent < 20) return themeColor(ThemeColor::yellow);
    return foregroundColor(Foreground::secondary);
}

// 34 is red, 35 to 49 are yellow, and 50 upwards is secondary.
QColor fpsColor(int fps) {
    if (fps < 35) return themeColor(ThemeColor::red);
    if (fps < 50) return themeColor(ThemeColor::yellow);
    return foregroundColor(Foreground::secondary);
}

StatusPill recordingPill(const StatusStats& stats) {
    const int seconds = stats.recordingSeconds();
    // A negative count means not recording. Zero is a recording that has just begun and shows
    // "0:00".
    if (seconds < 0) {
        return {"REC", ThemeColor::red, false, std::nullopt, "Not recording"};
    }
    const QString elapsed = formatElapsedSeconds(seconds);
    return {"REC", ThemeColor::red, true, elapsed, "Recording — " + elapsed};
}

StatusPill livePill(const StatusStats& stats) {
    const int seconds = stats.liveSeconds();
    if (seconds < 0) {
        return {"LIVE", ThemeColor::purple, false, std::nullopt, "Not streaming"};
    }
    const int count = stats.liveStreamCount();
    const QString elapsed = formatElapsedSeconds(seconds);
    // The count is put in front only from two streams up: two streams at 75 seconds show "2 ·
    // 1:15", a single one just "1:15". The help text names the count in either case.
    const QString value = count < 2 ? elapsed : QString::number(count) + " · " + elapsed;
    const QString help = "Streaming to " + QString::number(count) + " destination" +
                         (count == 1 ? "" : "s") + " — " + elapsed;
    return {"LIVE", ThemeColor::purple, true, value, help};
}

StatusPill ndiPill(int sourceCount, bool sending, bool available) {
    // Tested first, so without the runtime the pill is off whatever the count and the sending flag
    // say.
    if (!available) {
        return {"NDI", ThemeColor::blue, false, std::nullopt,
                "NDI runtime not installed — NDI sources and output are unavailable"};
    }
    const QString help = QString("%1 NDI source%2 on the network · output %3 — click to toggle")
                             .arg(sourceCount)
                             .arg(sourceCount == 1 ? "" : "s")
                             .arg(sending ? "on" : "off");
    // The active look follows sending alone, while the number follows the sources seen: three
    // sources with the output off give an inactive pill showing 3. Zero sources leave the value
    // out.
    return {"NDI", ThemeColor::blue, sending,
            sourceCount ? std::optional(QString::number(sourceCount)) : std::nullopt, help};
}

StatusPill soundServerPill() {
    return {"NO SOUND SERVER", ThemeColor::orange, true, std::nullopt,
            "Cannot reach the sound server: the mix runs on its internal clock and connects when "
            "the server answers"};
}

StatusPill cameraPill(const SystemExtensionManager::Status& status, bool enabled) {
    // The enabled flag counts only once the module is activated; in every other state, activating
    // and failed included, the pill reads as not installed.
    if (status.kind != SystemExtensionManager::Status::Kind::activated) {
        return {"CAM", ThemeColor::green, false, std::nullopt, "Virtual camera not installed"};
    }
    return {"CAM", ThemeColor::green, enabled, std::nullopt,
            enabled ? "Virtual camera on — click to turn off"
                    : "Virtual camera off — click to turn on"};
}

}  // namespace qm
