/*
 * Turns text into a QR image through libqrencode, and draws such an image at display size with
 * rounded corners. The first step paints dark modules on a white square; the second scales the
 * result without blending, so that module edges stay sharp.
 */
#include "shell/settings/RemoteQRCode.h"

#include <qrencode.h>

#include <QPainter>
#include <QPainterPath>
#include <memory>

namespace qm {

namespace {
constexpr int kModulePixels = 8;
constexpr int kQuietModules = 4;
}  // namespace

std::optional<QImage> qrCodeImage(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library pick the smallest symbol that fits, and the final 1 keeps upper
    // and lower case apart. The result is owned here and released with the library's own function.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!code || code->width <= 0) return std::nullopt;
    // The quiet zone counts on both sides: a code 25 modules wide gives 25 + 8 = 33 modules, or
    // 264 pixels.
    const int modules = code->width + 2 * kQuietModules;
    QImage image(modules * kModulePixels, modules * kModulePixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // The lowest bit of each byte says whether the module is dark.
            if (!(code->data[y * code->width + x] & 1)) continue;
            painter.fillRect((x + kQuietModules) * kModulePixels,
                             (y + kQuietModules) * kModulePixels, kModulePixels, kModulePixels,
                             Qt::black);
        }
    }
    return image;
}

QPixmap drawQRCode(const QImage& code, int side, qreal radius) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
    // Set before the white fill, so the corners outside the curve stay transparent.
    painter.setClipPath(clip);
    painter.fillRect(pixmap.rect(), Qt::white);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QPoint(0, 0),
                      code.scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    return pixmap;
}

}  // namespace qm
