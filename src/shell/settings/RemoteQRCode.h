#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <optional>

namespace qm {

// The QR code of `text` (medium error correction, byte mode), 8 × 8 pixels per module with a
// white quiet zone of 4 modules; none when the text cannot be encoded.
std::optional<QImage> qrCodeImage(const QString& text);

// The code as shown: scaled without smoothing to `side` × `side` on white, its corners rounded.
QPixmap drawQRCode(const QImage& code, int side = 160, qreal radius = 8);

}  // namespace qm
