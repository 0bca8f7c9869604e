#pragma once

#include <QSize>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

#include "scene/BaseSource.h"

class QImage;
class QString;

namespace qm {

enum class StillImageError {
    unreadable,  // missing, unreadable or not an image
    tooLarge,    // needs more memory to decode than a still may take
    outOfMemory,
};

// Operator-facing text of the error.
std::string_view message(StillImageError error);

// One unchanging picture (an image file, a snapshot, the black still). The frame is published
// when the source is built and stays in the slot across stop and start.
class StaticSource final : public BaseSource {
  public:
    StaticSource(std::string id, std::string displayName, PixelBufferRef picture);

    tl::expected<void, SourceError> start() override;
    void stop() override;

    // The largest picture the compositor takes; larger images are scaled down to fit.
    static constexpr int kMaxWidth = 1920;
    static constexpr int kMaxHeight = 1080;

    // The size an image gets: fitted within 1920x1080 keeping its proportions, never enlarged, each
    // side at least 2.
    static QSize fittedSize(QSize imageSize);

    // Draws `image` into a new BGRA buffer of its fitted size; null for a null image.
    static PixelBufferRef makePixelBuffer(const QImage& image);
    // How much memory a still may take while it is decoded whole (formats that cannot decode at a
    // reduced size, such as BMP), before it is scaled down: 16384×16384 pixels.
    static constexpr int kDecodeCeilingMegabytes = 1024;

    // Decodes the image file at `path` at its fitted size; refused as `tooLarge` when it would
    // need `decodeCeilingMegabytes` or more.
    static tl::expected<PixelBufferRef, StillImageError> makePixelBuffer(
        const QString& path, int decodeCeilingMegabytes = kDecodeCeilingMegabytes);
};

}  // namespace qm
