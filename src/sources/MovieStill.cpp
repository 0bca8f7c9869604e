#include "sources/MovieStill.h"

#include <optional>

#include "platform/codec/MovieDecoder.h"

namespace qm {

QImage movieStill(const std::filesystem::path& file, double seconds, QSize maxSize) {
    auto opened = ffmpeg::MovieDecoder::open(file.string());
    if (!opened) return {};
    ffmpeg::MovieDecoder& decoder = **opened;
    if (!decoder.seekBefore(seconds)) return {};
    // The last picture that starts by then, else the first.
    std::optional<ffmpeg::MovieDecoder::Picture> shown;
    while (true) {
        auto next = decoder.decodeNext();
        if (!next || !*next) break;
        const bool started = (*next)->time <= seconds + decoder.frameDuration() / 2;
        if (!shown || started) shown = std::move(**next);
        if (!started) break;
    }
    if (!shown) return {};
    QImage picture(shown->frame->width, shown->frame->height, QImage::Format_ARGB32);
    if (picture.isNull() ||
        !decoder.convert(*shown, picture.bits(), static_cast<std::size_t>(picture.bytesPerLine())))
        return {};
    if (picture.width() <= maxSize.width() && picture.height() <= maxSize.height()) return picture;
    return picture.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace qm
