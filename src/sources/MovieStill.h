#pragma once

#include <QImage>
#include <QSize>
#include <filesystem>

namespace qm {

// The picture of the movie `file` on screen at `seconds`, fitted into `maxSize`; null when it
// cannot be decoded. Runs on the caller's thread.
QImage movieStill(const std::filesystem::path& file, double seconds, QSize maxSize);

}  // namespace qm
