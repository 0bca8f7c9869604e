#pragma once

#include <QImage>
#include <QSize>
#include <filesystem>

namespace qm {

// Pictures wider or taller than this are refused before anything is made for them.
inline constexpr int kMaxMovieStillSide = 16384;

// The picture of the movie `file` on screen at `seconds`, turned upright as its display matrix
// says and fitted into `maxSize` (never enlarged); null when it cannot be decoded. Runs on the
// caller's thread.
QImage movieStill(const std::filesystem::path& file, double seconds, QSize maxSize);

}  // namespace qm
