/*
 * Builds the log line for a started recording and turns a length in seconds into a whole number
 * that is defined for every double.
 */
#include "app/RecordingMessages.h"

#include <cmath>
#include <limits>
#include <vector>

namespace qm {

std::string recordingStartedMessage(const std::string& folderName, bool withProgramAudio,
                                    int audioTracks, int videoTracks) {
    std::string line = "Recording to " + folderName + "/";
    if (!withProgramAudio) line += " (video only — select a Program output for audio)";
    std::vector<std::string> parts;
    if (audioTracks > 0) parts.push_back(std::to_string(audioTracks) + " audio");
    if (videoTracks > 0) parts.push_back(std::to_string(videoTracks) + " video");
    if (!parts.empty()) {
        line += " + " + parts.front();
        for (std::size_t i = 1; i < parts.size(); ++i) line += ", " + parts[i];
        line += " isolated track";
        // One track in total, audio or video, stays singular: “+ 1 video isolated track”.
        if (audioTracks + videoTracks != 1) line += "s";
    }
    return line + "…";
}

long long wholeSeconds(double seconds) {
    using Limits = std::numeric_limits<long long>;
    // NaN goes first: it fails both comparisons below and would reach the cast.
    if (std::isnan(seconds)) return 0;
    // 2^63 is exact as a double; anything at or past it saturates.
    constexpr double limit = 9223372036854775808.0;
    if (seconds >= limit) return Limits::max();
    if (seconds <= -limit) return Limits::min();
    // Truncates toward zero: 2.9 gives 2, -2.9 gives -2.
    return static_cast<long long>(seconds);
}

}  // namespace qm
