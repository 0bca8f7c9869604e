#pragma once

#include <string>

namespace qm {

// The line logged when a recording starts: "Recording to <folder>/", the video-only note when the
// program has no audio, the isolated tracks started ("+ 2 audio, 1 video isolated tracks"), "…".
std::string recordingStartedMessage(const std::string& folderName, bool withProgramAudio,
                                    int audioTracks, int videoTracks);

// Whole seconds of a length the operator or a stored setting gave, the fraction dropped;
// saturated at the ends of `long long`, 0 for NaN (a plain conversion out of range is undefined).
long long wholeSeconds(double seconds);

}  // namespace qm
