#pragma once

#include <QColor>
#include <QImage>

namespace qm {

// A glow of `image`: its alpha blurred by about `radius` pixels (three box passes) and filled
// with `color`, on a canvas grown by `radius` on every side.
QImage blurredAlphaGlow(const QImage& image, int radius, const QColor& color);

}  // namespace qm
