#pragma once

#include <filesystem>
#include <string>
#include <tl/expected.hpp>

namespace qm {

struct TrimExportError {
    enum class Code { cannotRead, pastTheEnd, failed };
    Code code;
    std::string reason;
};

// Copies the video and audio of `source` from the key frame at or before `start` up to `end`
// (seconds) into the movie `destination` (absent or an empty reserved file), without
// re-encoding, the copy's timestamps starting at 0. Blocking: run it on a worker. A range that
// shows no picture of the clip fails with `pastTheEnd`. A failed export leaves nothing at
// `destination`.
tl::expected<void, TrimExportError> exportTrimmedMovie(const std::filesystem::path& source,
                                                       const std::filesystem::path& destination,
                                                       double start, double end);

}  // namespace qm
