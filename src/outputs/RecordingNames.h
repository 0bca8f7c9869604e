#pragma once

#include <QDateTime>
#include <string>

namespace qm {

// The local date and time as "yyyy-MM-dd-HHmmss", for file names.
std::string fileTimestamp(const QDateTime& localTime);

// "Quillmarrow-" + the local date and time as "yyyy-MM-dd-HHmmss": one recording's folder.
std::string recordingFolderName(const QDateTime& localTime);

// The local time in the medium time style with every ":" replaced by ".", for file names
// ("8.15.32 PM").
std::string fileTimeOfDay(const QDateTime& localTime);

// "Replay " + the local time in the medium time style with every ":" replaced by ".": the stem
// of a saved replay's file ("Replay 8.15.32 PM").
std::string replayFileStem(const QDateTime& localTime);

// A source's display name made safe as a file name: each of / \ : ? % * | " < > becomes "-",
// then leading and trailing spaces and tabs go; an empty result becomes `fallback`.
std::string cleanedTrackName(const std::string& displayName, const std::string& fallback);

}  // namespace qm
