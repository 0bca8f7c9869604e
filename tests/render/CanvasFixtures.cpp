/*
 * Supplies the pictures, masks and comparisons that canvas tests are built from. The generators
 * draw pixel by pixel on the CPU, and FixtureSources hands their results to the compositor as
 * textures through two callbacks. renderCanvas() ties these together and returns an image that no
 * longer depends on the GPU buffer. That image can then be measured against another one or against
 * a stored golden file.
 */
#include "CanvasFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "TempDir.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuPixelBufferPool.h"
#include "platform/gpu/TextureUploadCache.h"

namespace qm::test {

namespace {
// Bytes are stored as blue, green, red, alpha, the reverse of the parameter order, and alpha is
// fully opaque.
void put(PixelBuffer& p, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::uint8_t* px = p.row(y) + x * 4;
    px[0] = b;
    px[1] = g;
    px[2] = r;
    px[3] = 255;
}
}  // namespace

PixelBufferRef testCard(int width, int height) {
    auto card = PixelBuffer::create(width, height);
    // A thirtieth of the height, 12 pixels at 360, but at least one so that small cards keep their
    // frame.
    const int frame = std::max(1, height / 30);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool left = x < width / 2;
            const bool top = y < height / 2;
            std::uint8_t r = top ? (left ? 220 : 30) : (left ? 30 : 230);
            std::uint8_t g = top ? (left ? 40 : 200) : (left ? 60 : 210);
            std::uint8_t b = top ? (left ? 40 : 50) : (left ? 220 : 40);
            // The same as lying less than two rows from the line y = x * height / width, without
            // dividing. At 320 by 180, column 160 is grey in rows 89 to 91.
            if (std::abs(x * height - y * width) < width * 2) r = g = b = 128;
            // Drawn last, so the frame also covers the ends of the diagonal.
            if (x < frame || y < frame || x >= width - frame || y >= height - frame) {
                r = g = b = 255;
            }
            put(*card, x, y, r, g, b);
        }
    }
    return card;
}

PixelBufferRef greenScreen(int width, int height) {
    auto picture = PixelBuffer::create(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = x - width / 2.0, dy = y - height / 2.0;
            if (std::hypot(dx, dy) < height * 0.3) {
                put(*picture, x, y, 230, 20, 200);
            } else {
                put(*picture, x, y, 10, 240, 20);
            }
        }
    }
    return picture;
}

std::shared_ptr<MaskBuffer> discMask(int width, int height, double radius) {
    auto mask = std::make_shared<MaskBuffer>(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = x - width / 2.0, dy = y - height / 2.0;
            // The edge is hard, with no values between 0 and 255. A radius of 0.25 at height 200
            // reaches 50 pixels from the centre.
            mask->row(y)[x] = std::hypot(dx, dy) < radius * height ? 255 : 0;
        }
    }
    return mask;
}

QImage canvasImage(const PixelBuffer& canvas) {
    // The pixels may still be in the making on the GPU, so they must not be read before this
    // returns.
    canvas.waitUntilReady();
    QImage image(canvas.data(), canvas.width(), canvas.height(),
                 static_cast<qsizetype>(canvas.bytesPerRow()), QImage::Format_ARGB32);
    // The QImage above only wraps the canvas memory; the copy owns its pixels and outlives the
    // canvas.
    return image.copy();
}

void FixtureSources::setPicture(const std::string& sourceID, PixelBufferRef picture) {
    pictures_[sourceID] = std::move(picture);
}

void FixtureSources::setOpaque(bool opaque) {
    for (auto& [id, picture] : pictures_) picture->setOpaque(opaque);
}

void FixtureSources::setMask(const std::string& sourceID, std::shared_ptr<MaskBuffer> mask) {
    masks_[sourceID] = std::move(mask);
}

GpuCompositor::TextureProvider FixtureSources::textures() const {
    // The callback holds this object's address, so the FixtureSources must outlive it. An unknown
    // source gives an empty texture.
    return [this](const RenderLayer& layer) -> GpuTexture {
        auto it = pictures_.find(layer.sourceID);
        if (it == pictures_.end()) return {};
        return GpuContext::shared().textureCache().bgraTexture("fixture." + layer.sourceID,
                                                               it->second);
    };
}

GpuCompositor::MaskProvider FixtureSources::masks() const {
    return [this](const std::string& sourceID) -> GpuTexture {
        auto it = masks_.find(sourceID);
        if (it == masks_.end()) return {};
        const auto& mask = it->second;
        // The longer prefix keeps a mask's cache key apart from that of the picture with the same
        // source identifier.
        return GpuContext::shared().textureCache().r8Texture("fixture.mask." + sourceID, mask,
                                                             mask->data(), mask->width(),
                                                             mask->height(), mask->bytesPerRow());
    };
}

QImage renderCanvas(GpuCompositor& compositor, const RenderPlan& plan,
                    const FixtureSources& sources) {
    auto pool = compositor.makePool();
    auto canvas = pool->takeBuffer();
    compositor.render(plan, *canvas, sources.textures(), sources.masks());
    // The wait and the copy happen here, before the canvas and its pool go out of scope.
    return canvasImage(*canvas);
}

ImageDifference differenceOf(const QImage& a, const QImage& b) {
    ImageDifference difference;
    // Images that can't be compared get the greatest possible difference, so that a test expecting
    // a small one fails.
    if (a.size() != b.size() || a.isNull()) return {255, 255};
    long total = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Alpha is left out, and the values are signed, so the differences can't wrap around.
            for (int channel : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                total += std::abs(channel);
                difference.largest = std::max(difference.largest, std::abs(channel));
            }
        }
    }
    // Averaged over channels, not pixels: in an image of 2 by 1, a single channel off by 12 gives
    // a mean of 12 / 6 = 2 and a largest of 12.
    difference.mean = static_cast<double>(total) / (3.0 * a.width() * a.height());
    return difference;
}

std::string compareWithGolden(const QImage& image, const std::string& name) {
    const auto path = testDataDir() / (name + ".png");
    // Only the first character is tested. In this mode nothing is compared and the empty string
    // reports success.
    if (const char* update = std::getenv("QM_UPDATE_GOLDENS"); update && *update == '1') {
        image.convertToFormat(QImage::Format_ARGB32).save(QString::fromStdString(path.string()));
        return {};
    }
    QImage golden(QString::fromStdString(path.string()));
    if (golden.isNull()) return "no golden image " + path.string();
    golden = golden.convertToFormat(QImage::Format_ARGB32);
    if (golden.size() != image.size()) return "size differs from " + path.string();
    long differing = 0;
    int worst = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb a = image.pixel(x, y), b = golden.pixel(x, y);
            // A pixel counts by its worst channel, alpha included, unlike in differenceOf().
            const int diff =
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            worst = std::max(worst, diff);
            if (diff > 6) ++differing;
        }
    }
    // One pixel in 500, rounded down: 115 of the 57600 in a 320 by 180 image, and none below 500
    // pixels. The cast comes first so that the product is computed as a long.
    const long allowed = static_cast<long>(image.width()) * image.height() / 500;
    if (differing <= allowed) return {};
    return std::to_string(differing) + " pixels differ from " + path.string() +
           " (largest channel difference " + std::to_string(worst) + ")";
}

}  // namespace qm::test
