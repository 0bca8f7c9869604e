/*
 * Renders one filled shape into a pixel buffer and publishes it as a still frame. `setConfig` and
 * the creator's first `renderFrame` call lead to `makeShapePixelBuffer`, which clips to the
 * outline and paints the fill through it; starting and stopping only switch the running flag.
 */
#include "sources/ShapeSource.h"

#include <QPainter>
#include <QTransform>

#include "sources/PaintCanvas.h"
#include "sources/ShapePaths.h"

namespace qm {

ShapeSource::ShapeSource(std::string id, std::string displayName, ShapeConfig config)
    : BaseSource(std::move(id), std::move(displayName), SourceKind::still),
      config_(std::move(config)) {}

void ShapeSource::setConfig(ShapeConfig config) {
    config_ = std::move(config);
    renderFrame();
    // Runs last, so the callback already sees the new value through `config()`.
    if (onConfigChange_) onConfigChange_();
}

void ShapeSource::renderFrame() {
    if (auto buffer = makeShapePixelBuffer(config_)) publish(Frame{std::move(buffer), 0});
}

tl::expected<void, SourceError> ShapeSource::start() {
    setRunning(true);
    return {};
}

void ShapeSource::stop() { setRunning(false); }

PixelBufferRef ShapeSource::makeShapePixelBuffer(const ShapeConfig& config) {
    auto canvas = makePaintCanvas(kSide, kSide);
    if (!canvas) return nullptr;
    constexpr double kMargin = kSide * 0.04;
    const QRectF box(kMargin, kMargin, kSide - 2 * kMargin, kSide - 2 * kMargin);
    QPainter painter(&canvas->image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps y to 1024 − y, giving the y-up space that the outlines and fills expect.
    painter.setTransform(QTransform(1, 0, 0, -1, 0, kSide));
    QPainterPath clip = shapePath(config.shape, box);
    clip.setFillRule(Qt::WindingFill);
    painter.setClipPath(clip);
    paintFill(config.fill, box, painter);
    // The painter draws on the canvas's image, so it must finish before the buffer is handed over.
    painter.end();
    return std::move(canvas->buffer);
}

}  // namespace qm
