#pragma once

#include <filesystem>
#include <string>
#include <tl/expected.hpp>

#include "outputs/ReplayContents.h"

namespace qm {

// Writes a buffered replay into a movie file: the H.264 frames as they are from the first key
// frame on, the audio from that frame's time on encoded to AAC. On failure nothing is left at
// `url`; the error is the reason (also logged).
tl::expected<void, std::string> writeReplayFile(const std::filesystem::path& url,
                                                const ReplayContents& contents);

}  // namespace qm
