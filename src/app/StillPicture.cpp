#include "app/StillPicture.h"

#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cstring>

namespace qm {

PixelBufferRef copyPicture(const PixelBuffer& picture) {
    if (picture.width() <= 0 || picture.height() <= 0 || !picture.data()) return nullptr;
    picture.waitUntilReady();
    auto copy = PixelBuffer::create(picture.width(), picture.height());
    if (!copy || !copy->data()) return nullptr;
    const std::size_t rowBytes = std::min(picture.bytesPerRow(), copy->bytesPerRow());
    for (int y = 0; y < picture.height(); ++y) std::memcpy(copy->row(y), picture.row(y), rowBytes);
    return copy;
}

tl::expected<void, std::string> writePNG(const PixelBuffer& picture,
                                         const std::filesystem::path& file) {
    // BGRA in memory is Qt's premultiplied ARGB32 on little-endian machines.
    const QImage image(picture.data(), picture.width(), picture.height(),
                       qsizetype(picture.bytesPerRow()), QImage::Format_ARGB32_Premultiplied);
    QImageWriter writer(QString::fromStdString(file.string()), "png");
    if (!writer.write(image)) return tl::unexpected(writer.errorString().toStdString());
    return {};
}

}  // namespace qm
