/*
 * Moves still pictures between pixel buffers, PNG data and image files. Copying duplicates the
 * rows into a fresh buffer, both PNG encoders read the pixels through one shared QImage view, and
 * decoding is handed to StaticSource. A failure comes back as null, an empty optional or an error
 * text.
 */
#include "app/StillPicture.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cstring>

#include "app/MediaFolders.h"
#include "scene/StaticSource.h"

namespace qm {

PixelBufferRef copyPicture(const PixelBuffer& picture) {
    if (picture.width() <= 0 || picture.height() <= 0 || !picture.data()) return nullptr;
    // The rows are read by the CPU below, so this wait has to come before the copy.
    picture.waitUntilReady();
    auto copy = PixelBuffer::create(picture.width(), picture.height());
    if (!copy || !copy->data()) return nullptr;
    // The strides may differ: at 1920 pixels one buffer may use 7680 bytes a row and the other
    // 7936. The smaller keeps each memcpy inside both rows.
    const std::size_t rowBytes = std::min(picture.bytesPerRow(), copy->bytesPerRow());
    for (int y = 0; y < picture.height(); ++y) std::memcpy(copy->row(y), picture.row(y), rowBytes);
    return copy;
}

namespace {
// BGRA in memory is Qt's premultiplied ARGB32 on little-endian machines.
QImage imageOf(const PixelBuffer& picture) {
    // The QImage borrows the pixels, so the picture must outlive it.
    return QImage(picture.data(), picture.width(), picture.height(),
                  qsizetype(picture.bytesPerRow()), QImage::Format_ARGB32_Premultiplied);
}
}  // namespace

tl::expected<void, std::string> writePNG(const PixelBuffer& picture,
                                         const std::filesystem::path& file) {
    QImageWriter writer(QString::fromStdString(file.string()), "png");
    if (!writer.write(imageOf(picture))) return tl::unexpected(writer.errorString().toStdString());
    return {};
}

std::optional<QByteArray> encodePNG(const PixelBuffer& picture) {
    if (picture.width() <= 0 || picture.height() <= 0 || !picture.data()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(imageOf(picture))) return std::nullopt;
    return bytes;
}

PixelBufferRef decodeStill(const std::filesystem::path& file) {
    if (!isRegularFile(file)) return nullptr;
    auto picture = StaticSource::makePixelBuffer(QString::fromStdString(file.string()));
    return picture ? *picture : nullptr;
}

}  // namespace qm
