/*
 * Turns local times and source names into text for file and folder names. The functions keep no
 * state, so two calls within the same second return the same name.
 */
#include "outputs/RecordingNames.h"

#include <QLocale>
#include <string_view>

namespace qm {

std::string fileTimestamp(const QDateTime& localTime) {
    return localTime.toString("yyyy-MM-dd-HHmmss").toStdString();
}

std::string recordingFolderName(const QDateTime& localTime) {
    return "Quillmarrow-" + fileTimestamp(localTime);
}

std::string fileTimeOfDay(const QDateTime& localTime) {
    // The locale's long time format with its time zone removed is the medium style.
    const QLocale locale = QLocale::system();
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Trimming then takes the space the zone leaves behind: "h:mm:ss AP t" ends as "h:mm:ss AP".
    format.remove(QLatin1Char('t'));
    QString time = locale.toString(localTime.time(), format.trimmed());
    time.replace(QLatin1Char(':'), QLatin1Char('.'));
    return time.toStdString();
}

std::string replayFileStem(const QDateTime& localTime) {
    return "Replay " + fileTimeOfDay(localTime);
}

std::string cleanedTrackName(const std::string& displayName, const std::string& fallback) {
    constexpr std::string_view forbidden = "/\\:?%*|\"<>";
    std::string cleaned;
    // Going byte by byte keeps UTF-8 intact, since no forbidden ASCII character occurs inside a
    // multi-byte sequence.
    for (char c : displayName) cleaned += forbidden.find(c) == std::string_view::npos ? c : '-';
    const auto first = cleaned.find_first_not_of(" \t");
    // Only blanks reach the fallback: "/" gives "-", not `fallback`.
    if (first == std::string::npos) return fallback;
    const auto last = cleaned.find_last_not_of(" \t");
    return cleaned.substr(first, last - first + 1);
}

}  // namespace qm
