#include "scene/StaticSource.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "base/Log.h"

namespace qm {

namespace {
QImage wrap(PixelBuffer& buffer) {
    // Format_ARGB32_Premultiplied is BGRA in memory on little-endian machines.
    return QImage(buffer.data(), buffer.width(), buffer.height(),
                  static_cast<qsizetype>(buffer.bytesPerRow()),
                  QImage::Format_ARGB32_Premultiplied);
}
// Qt's allocation limit is one for the process: it is raised to `megabytes` only for this read.
QImage readWithin(QImageReader& reader, int megabytes) {
    static std::mutex lock;
    std::lock_guard guard(lock);
    const int previous = QImageReader::allocationLimit();
    if (previous > 0 && previous < megabytes) QImageReader::setAllocationLimit(megabytes);
    QImage image = reader.read();
    QImageReader::setAllocationLimit(previous);
    return image;
}
// The picture size a BMP header declares; invalid for any other file. Qt's reader refuses a BMP
// of more than 16384² pixels without saying its size.
QSize declaredBmpSize(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray header = file.read(26);
    if (header.size() < 26 || !header.startsWith("BM")) return {};
    const auto le32 = [&](int at) { return qFromLittleEndian<qint32>(header.constData() + at); };
    const auto le16 = [&](int at) { return qFromLittleEndian<quint16>(header.constData() + at); };
    const qint32 infoSize = le32(14);
    if (infoSize == 12) return QSize(le16(18), le16(20));  // the OS/2 core header
    if (infoSize < 40) return {};
    const qint32 height = le32(22);  // negative for rows stored top down
    if (height == std::numeric_limits<qint32>::min()) return {};
    return QSize(le32(18), std::abs(height));
}
qint64 wholeDecodeMegabytes(QSize size) { return qint64(size.width()) * size.height() * 4 >> 20; }
}  // namespace

std::string_view message(StillImageError error) {
    switch (error) {
        case StillImageError::unreadable:
            return "The file could not be read as an image.";
        case StillImageError::tooLarge:
            return "The image is too large to open.";
        case StillImageError::outOfMemory:
            return "There is not enough memory to open the image.";
    }
    return "The file could not be read as an image.";
}

StaticSource::StaticSource(std::string id, std::string displayName, PixelBufferRef picture)
    : BaseSource(std::move(id), std::move(displayName), SourceKind::still) {
    // Without a picture the slot stays empty, as for a source that has not produced a frame.
    if (picture) publish(Frame{std::move(picture), 0});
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
    buffer->setOpaque(!image.hasAlphaChannel());
    return buffer;
}

tl::expected<PixelBufferRef, StillImageError> StaticSource::makePixelBuffer(
    const QString& path, int decodeCeilingMegabytes) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize fullSize = reader.size();
    if (!reader.canRead() || !fullSize.isValid() || fullSize.isEmpty()) {
        if (const QSize declared = declaredBmpSize(path);
            !declared.isEmpty() && wholeDecodeMegabytes(declared) >= decodeCeilingMegabytes) {
            qCWarning(lcScene) << "Image" << path << "declares" << declared
                               << "pixels, over the limit of" << decodeCeilingMegabytes << "MB";
            return tl::unexpected(StillImageError::tooLarge);
        }
        qCWarning(lcScene) << "Cannot read image" << path << reader.errorString();
        return tl::unexpected(StillImageError::unreadable);
    }
    // The formats that can (JPEG, PNG) decode straight at the fitted size; the others (BMP...)
    // are decoded whole, within the ceiling, and scaled down after.
    const QSize target = fittedSize(fullSize);
    const bool scaledByDecoder = reader.supportsOption(QImageIOHandler::ScaledSize);
    QImage image;
    if (target == fullSize || scaledByDecoder) {
        if (target != fullSize) reader.setScaledSize(target);
        image = reader.read();
    } else {
        const qint64 fullMegabytes = wholeDecodeMegabytes(fullSize);
        if (fullMegabytes >= decodeCeilingMegabytes) {
            qCWarning(lcScene) << "Image" << path << "needs" << fullMegabytes
                               << "MB to decode, over the limit of" << decodeCeilingMegabytes;
            return tl::unexpected(StillImageError::tooLarge);
        }
        image = readWithin(reader, decodeCeilingMegabytes);
    }
    if (image.isNull()) {
        qCWarning(lcScene) << "Cannot decode image" << path << reader.errorString();
        return tl::unexpected(StillImageError::unreadable);
    }
    auto buffer = makePixelBuffer(image);
    if (!buffer) return tl::unexpected(StillImageError::outOfMemory);
    return buffer;
}

}  // namespace qm
