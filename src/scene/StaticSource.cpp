#include "scene/StaticSource.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QImage>
#include <QImageReader>
#include <QPainter>

#include "base/Log.h"

namespace qm {

namespace {
// Qt refuses to decode images whose full-size buffer exceeds its allocation limit. Formats that
// cannot decode at a reduced size are decoded whole first, so the limit is raised for them up to
// this bound (about 16k x 16k); anything larger is refused rather than risk exhausting memory.
constexpr qint64 kMaxFullDecodeBytes = qint64(1) << 30;

QImage wrap(PixelBuffer& buffer) {
    // Format_ARGB32_Premultiplied is BGRA in memory on little-endian machines.
    return QImage(buffer.data(), buffer.width(), buffer.height(),
                  static_cast<qsizetype>(buffer.bytesPerRow()), QImage::Format_ARGB32_Premultiplied);
}
}  // namespace

std::string_view message(StillImageError error) {
    switch (error) {
        case StillImageError::unreadable: return "The file could not be read as an image.";
        case StillImageError::tooLarge: return "The image is too large to open.";
        case StillImageError::outOfMemory: return "There is not enough memory to open the image.";
    }
    return "The file could not be read as an image.";
}

StaticSource::StaticSource(std::string id, std::string displayName, PixelBufferRef picture)
    : BaseSource(std::move(id), std::move(displayName), SourceKind::still) {
    publish(Frame{std::move(picture), 0});
}

tl::expected<void, SourceError> StaticSource::start() {
    setRunning(true);
    return {};
}

void StaticSource::stop() { setRunning(false); }

QSize StaticSource::fittedSize(QSize imageSize) {
    const double w = imageSize.width();
    const double h = imageSize.height();
    const double scale = std::min({double(kMaxWidth) / w, double(kMaxHeight) / h, 1.0});
    // std::round rounds halves away from zero.
    return QSize(std::max(static_cast<int>(std::round(w * scale)), 2),
                 std::max(static_cast<int>(std::round(h * scale)), 2));
}

PixelBufferRef StaticSource::makePixelBuffer(const QImage& image) {
    if (image.isNull()) return nullptr;
    const QSize size = fittedSize(image.size());
    PixelBufferRef buffer;
    try {
        buffer = PixelBuffer::create(size.width(), size.height());
    } catch (const std::bad_alloc&) {
        qCWarning(lcScene) << "Out of memory for a" << size << "picture";
        return nullptr;
    }
    QImage target = wrap(*buffer);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(QPoint(0, 0), size), image);
    painter.end();
    return buffer;
}

tl::expected<PixelBufferRef, StillImageError> StaticSource::makePixelBuffer(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize fullSize = reader.size();
    if (!reader.canRead() || !fullSize.isValid() || fullSize.isEmpty()) {
        qCWarning(lcScene) << "Cannot read image" << path << reader.errorString();
        return tl::unexpected(StillImageError::unreadable);
    }
    const QSize target = fittedSize(fullSize);
    if (target != fullSize) reader.setScaledSize(target);
    if (!reader.supportsOption(QImageIOHandler::ScaledSize)) {
        const qint64 fullBytes = qint64(fullSize.width()) * fullSize.height() * 4;
        if (fullBytes > kMaxFullDecodeBytes) {
            qCWarning(lcScene) << "Image too large to decode" << path << fullSize;
            return tl::unexpected(StillImageError::tooLarge);
        }
        const int limitMB = static_cast<int>(fullBytes / (1024 * 1024)) + 1;
        reader.setAllocationLimit(std::max(reader.allocationLimit(), limitMB));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        qCWarning(lcScene) << "Cannot decode image" << path << reader.errorString();
        return tl::unexpected(reader.error() == QImageReader::InvalidDataError ||
                                      reader.error() == QImageReader::UnsupportedFormatError ||
                                      reader.error() == QImageReader::FileNotFoundError
                                  ? StillImageError::unreadable
                                  : StillImageError::outOfMemory);
    }
    auto buffer = makePixelBuffer(image);
    if (!buffer) return tl::unexpected(StillImageError::outOfMemory);
    return buffer;
}

}  // namespace qm
