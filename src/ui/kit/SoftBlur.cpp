/*
 * Turns the alpha channel of an image into a soft glow in one colour. The alpha goes into a plane
 * of floats with a margin of `radius` on each side, is blurred by three rounds of box passes along
 * rows and columns, which together come close to a Gaussian, and becomes the opacity of the
 * result. The result is larger than the image by that margin, so the image's top left corner lies
 * at (radius, radius) in it.
 */
#include "ui/kit/SoftBlur.h"

#include <QPainter>
#include <algorithm>
#include <vector>

namespace qm {

namespace {

// One box pass of half-width `reach` over a row or column of `count` values `stride` apart.
void boxPass(std::vector<float>& values, int count, int stride, int offset, int reach) {
    // The pass overwrites `values` as it goes, but the running sum still has to subtract the old
    // values behind it, hence the copy.
    std::vector<float> line(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) line[std::size_t(i)] = values[std::size_t(offset + i * stride)];
    float sum = 0;
    const int window = 2 * reach + 1;
    // Places outside the line count as 0 but the divisor stays the full window, so edges fade:
    // with a reach of 1, the values 3, 0, 0 become 1, 1, 0.
    for (int i = -reach; i <= reach; ++i) sum += (i >= 0 && i < count) ? line[std::size_t(i)] : 0;
    for (int i = 0; i < count; ++i) {
        values[std::size_t(offset + i * stride)] = sum / float(window);
        const int leaving = i - reach;
        const int entering = i + reach + 1;
        if (leaving >= 0) sum -= line[std::size_t(leaving)];
        if (entering < count) sum += line[std::size_t(entering)];
    }
}

}  // namespace

QImage blurredAlphaGlow(const QImage& image, int radius, const QColor& color) {
    const int width = image.width() + 2 * radius;
    const int height = image.height() + 2 * radius;
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<float> alpha(std::size_t(width) * std::size_t(height), 0.f);
    for (int y = 0; y < source.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x)
            alpha[std::size_t(y + radius) * std::size_t(width) + std::size_t(x + radius)] =
                float(qAlpha(row[x])) / 255.f;
    }
    // Each pass spreads the alpha by `reach`, so from a radius of 3 up three passes stay within
    // the margin: a radius of 10 gives a reach of 3 and a spread of 9.
    const int reach = std::max(1, radius / 3);
    for (int pass = 0; pass < 3; ++pass) {
        // Rows have neighbours 1 apart and start at y * width; columns have them `width` apart and
        // start at x.
        for (int y = 0; y < height; ++y) boxPass(alpha, width, 1, y * width, reach);
        for (int x = 0; x < width; ++x) boxPass(alpha, height, width, x, reach);
    }
    QImage glow(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(glow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float a = alpha[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            row[x] = qRgba(color.red(), color.green(), color.blue(),
                           std::clamp(int(a * float(color.alpha()) + 0.5f), 0, 255));
        }
    }
    return glow;
}

}  // namespace qm
