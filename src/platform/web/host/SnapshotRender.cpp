/*
 * Draws a widget straight into frame memory and returns a JSON description of where the picture
 * lies, not its pixels. snapshotIsOneColour reads the picture back by that description, so it must
 * run before the slot is rendered into again.
 */
#include "platform/web/host/SnapshotRender.h"

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <cstring>

namespace qm {

QJsonObject failedSnapshot(double id) { return {{"op", "snapshot"}, {"id", id}, {"failed", true}}; }

QJsonObject renderSnapshot(QWidget& view, FrameSlot slot, double id) {
    const QSize size = view.size();
    const auto bytesPerRow = static_cast<std::size_t>(size.width()) * 4;
    // Computed in size_t to avoid int overflow. A view of 1920x1080 needs 7680 * 1080 = 8294400
    // bytes, counted from the slot's offset.
    if (size.isEmpty() || bytesPerRow * std::size_t(size.height()) > slot.capacity) {
        return failedSnapshot(id);
    }
    // A view over the shared memory: ARGB32 premultiplied is B, G, R, A in memory.
    QImage image(slot.bytes + slot.offset, size.width(), size.height(), qsizetype(bytesPerRow),
                 QImage::Format_ARGB32_Premultiplied);
    // The memory still holds the last picture, which would show through wherever the view paints
    // nothing.
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return {{"op", "snapshot"},
            {"id", id},
            {"offset", double(slot.offset)},
            {"width", size.width()},
            {"height", size.height()},
            {"bytesPerRow", double(bytesPerRow)}};
}

bool snapshotIsOneColour(FrameSlot slot, const QJsonObject& answer, QRgb colour) {
    // A failed answer has no size, and the empty loops below would return true.
    if (answer.value("failed").toBool()) return false;
    const int width = answer.value("width").toInt();
    const int height = answer.value("height").toInt();
    const auto bytesPerRow = static_cast<std::size_t>(answer.value("bytesPerRow").toDouble());
    const unsigned char* row = slot.bytes + slot.offset;
    for (int y = 0; y < height; ++y, row += bytesPerRow) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel;
            // On a little-endian machine the bytes 10 20 30 FF read as 0xFF302010, the layout of a
            // QRgb.
            std::memcpy(&pixel, row + std::size_t(x) * 4, 4);
            if (pixel != colour) return false;
        }
    }
    return true;
}

}  // namespace qm
