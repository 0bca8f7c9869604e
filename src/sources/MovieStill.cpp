/*
 * Seeks to before the wanted time, decodes forward until a picture starts after it, and converts
 * the chosen one straight to its final size before turning it. A failed open, seek or conversion
 * gives a null image, but a decode error or the end of the stream keeps the picture found so far.
 */
#include "sources/MovieStill.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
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
        // Half a frame of tolerance absorbs small differences in time: at 30 fps a request for 1.0
        // also accepts a picture at 1.01.
        const bool started = (*next)->time <= seconds + decoder.frameDuration() / 2;
        if (!shown || started) shown = std::move(**next);
        if (!started) break;
    }
    if (!shown) return {};
    const int width = shown->frame->width;
    const int height = shown->frame->height;
    if (width <= 0 || height <= 0 || width > kMaxMovieStillSide || height > kMaxMovieStillSide ||
        maxSize.isEmpty())
        return {};
    const int turn = decoder.rotationDegrees();
    const bool sideways = turn == 90 || turn == 270;
    const QSize upright = sideways ? QSize(height, width) : QSize(width, height);
    // A 1920x1080 stream turned by 90 is 1080x1920 upright; within 540x540 the scale is 0.28125,
    // so it is converted at 540x304 and turned to 304x540.
    const double scale = std::min({1.0, double(maxSize.width()) / upright.width(),
                                   double(maxSize.height()) / upright.height()});
    const QSize fitted(std::max(1, int(std::lround(upright.width() * scale))),
                       std::max(1, int(std::lround(upright.height() * scale))));
    // Scaled while it is converted, in the stream's own orientation.
    const QSize target = sideways ? fitted.transposed() : fitted;
    QImage picture(target, QImage::Format_ARGB32);
    if (picture.isNull() ||
        !decoder.convert(*shown, picture.bits(), static_cast<std::size_t>(picture.bytesPerLine()),
                         target.width(), target.height()))
        return {};
    if (turn == 0) return picture;
    return picture.transformed(QTransform().rotate(turn));
}

}  // namespace qm
