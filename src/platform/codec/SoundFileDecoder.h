#pragma once

#include <string>
#include <tl/expected.hpp>

#include "base/PcmBuffer.h"

namespace qm::ffmpeg {

struct SoundFileError {
    enum class Code { unreadable, empty, tooLong, outOfMemory };
    Code code = Code::unreadable;
    std::string message;
};

// Decodes the first audio stream of a sound file whole into one planar 32-bit float buffer at
// the file's own rate and channel count. A sound that would not fit one buffer, at its own rate
// or once resampled to `playbackRate` (libswresample counts frames in ints), is refused before
// it is decoded when the file tells its length, and as soon as it is too long otherwise.
tl::expected<PcmBuffer, SoundFileError> decodeSoundFile(const std::string& path,
                                                        double playbackRate);

}  // namespace qm::ffmpeg
