#pragma once

#include <QByteArray>
#include <filesystem>
#include <optional>
#include <string>
#include <tl/expected.hpp>

#include "base/PixelBuffer.h"

namespace qm {

// A copy of a rendered picture in plain CPU memory, row by row, so the compositor may go on
// rendering into its own buffer; null when no copy can be made.
PixelBufferRef copyPicture(const PixelBuffer& picture);

// Encodes the picture as PNG into `file` (replacing an empty reserved file); the reason when it
// cannot.
tl::expected<void, std::string> writePNG(const PixelBuffer& picture,
                                         const std::filesystem::path& file);

// The picture as PNG bytes in memory; none when it cannot be encoded.
std::optional<QByteArray> encodePNG(const PixelBuffer& picture);

// The decoded picture of a regular image file, within the still decoder's ceiling; null otherwise.
PixelBufferRef decodeStill(const std::filesystem::path& file);

}  // namespace qm
