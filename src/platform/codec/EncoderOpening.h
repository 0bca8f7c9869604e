#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <utility>
#include <vector>

#include "platform/codec/FfmpegHandles.h"

namespace qm::ffmpeg {

// Finds the encoder by name, lets `configure` fill the context, then opens it with the private
// options `options` ("key" → "value", e.g. x264's "preset"). The error names the encoder and
// FFmpeg's reason.
tl::expected<CodecContextPtr, std::string> openEncoder(
    std::string_view encoderName, const std::function<void(AVCodecContext&)>& configure,
    const std::vector<std::pair<std::string, std::string>>& options = {});

}  // namespace qm::ffmpeg
