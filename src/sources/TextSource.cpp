/*
 * Renders a text configuration into a single still frame. The text is laid out first to learn its
 * size, the canvas is sized from that with padding, and then the optional panel and the lines are
 * painted onto it. A frame is produced when renderFrame or setConfig is called; start and stop
 * only switch the running state.
 */
#include "sources/TextSource.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "sources/PaintCanvas.h"
#include "sources/TextFont.h"

namespace qm {

namespace {
// The share of a line's spare width that goes to its left.
double alignmentFactor(TextConfig::Align alignment) {
    switch (alignment) {
        case TextConfig::Align::left:
            return 0;
        case TextConfig::Align::center:
            return 0.5;
        case TextConfig::Align::right:
            return 1;
    }
    return 0.5;
}

// The width a line takes in the block: its text without the spaces where it wrapped, or, for a
// line of spaces only, the spaces themselves.
double lineWidth(const QTextLine& line) {
    const double text = line.naturalTextWidth();
    return text > 0 ? text : line.horizontalAdvance();
}

// Lays the lines out from the top at x 0, wrapping at the wrap width (inside overlong words
// too), and returns the block's size: its widest line by the sum of its line heights.
QSizeF layOutLines(QTextLayout& layout) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    double width = 0;
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(TextSource::kWrapWidth);
        // Lines are stacked at the left edge here because the widest one is not known until the
        // end; makeTextPixelBuffer shifts them afterwards.
        line.setPosition(QPointF(0, height));
        width = std::max(width, lineWidth(line));
        height += line.height();
    }
    layout.endLayout();
    return {width, height};
}

int canvasSide(double textExtent, double pad) {
    // A text 100.2 wide with a pad of 48 gives 101 + 96 = 197 pixels. The clamp happens on the
    // double, so a huge extent cannot overflow the int.
    const double side = std::ceil(textExtent) + 2 * pad;
    return static_cast<int>(
        std::clamp(std::trunc(side), double(TextSource::kMinSide), double(TextSource::kMaxSide)));
}

void paintPanel(const TextConfig& config, const QRectF& canvas, QPainter& painter) {
    const QRectF panel = canvas.adjusted(1, 1, -1, -1);
    const double asked =
        std::clamp(config.cornerRadius, 0.0, 1.0) * std::min(canvas.width(), canvas.height()) * 0.5;
    // A rounded rectangle needs 2r within its shorter side.
    const double radius = std::min(asked, std::min(panel.width(), panel.height()) * 0.5);
    painter.save();
    // Turns the y axis up for the fill. The save and restore around it matter, because the text is
    // drawn afterwards with y down and without this clip.
    painter.setTransform(QTransform(1, 0, 0, -1, 0, canvas.height()));
    QPainterPath clip;
    clip.addRoundedRect(panel, radius, radius);
    painter.setClipPath(clip);
    // The fill is given the whole canvas, and the clip cuts it to the panel.
    paintFill(config.background, canvas, painter);
    painter.restore();
}
}  // namespace

TextSource::TextSource(std::string id, std::string displayName, TextConfig config)
    : BaseSource(std::move(id), std::move(displayName), SourceKind::still),
      config_(std::move(config)) {}

void TextSource::setConfig(TextConfig config) {
    config_ = std::move(config);
    // Rendered before the callback runs, so a listener finds the new frame already published if
    // rendering succeeded.
    renderFrame();
    if (onConfigChange_) onConfigChange_();
}

void TextSource::renderFrame() {
    const TextConfig config = config_;
    // When no buffer can be made, the previous frame stays published.
    if (auto buffer = makeTextPixelBuffer(config)) publish(Frame{std::move(buffer), 0});
}

tl::expected<void, SourceError> TextSource::start() {
    setRunning(true);
    return {};
}

void TextSource::stop() { setRunning(false); }

PixelBufferRef TextSource::makeTextPixelBuffer(const TextConfig& config) {
    if (!std::isfinite(config.fontSize) || !std::isfinite(config.padding) || config.fontSize <= 0) {
        return nullptr;
    }
    const QFont font =
        resolveTextFont(config.fontName, config.fontSize, config.bold, config.italic);
    // An empty text is laid out as one space, so the block still has a line with a height.
    const QString text =
        config.text.empty() ? QStringLiteral(" ") : QString::fromStdString(config.text);
    // Laid out for a 72 dpi device, the resolution of the canvas.
    auto measure = makePaintCanvas(1, 1);
    // The real canvas cannot exist before the text is measured, so a 1 × 1 one serves as the
    // layout's device. It has to live as long as the layout.
    if (!measure) return nullptr;
    QTextLayout layout(text, font, &measure->image);
    const QSizeF block = layOutLines(layout);
    if (!std::isfinite(block.width()) || !std::isfinite(block.height())) return nullptr;

    // A fontSize of 160 with padding 0.3 gives 48 pixels; small or negative paddings end up at 2.
    const double pad = std::max(config.fontSize * config.padding, 2.0);
    const int width = canvasSide(block.width(), pad);
    const int height = canvasSide(block.height(), pad);
    auto canvas = makePaintCanvas(width, height);
    if (!canvas) return nullptr;

    QPainter painter(&canvas->image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (config.backgroundEnabled) paintPanel(config, QRectF(0, 0, width, height), painter);

    const double factor = alignmentFactor(config.alignment);
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        // In a block 300 wide, a line of 200 moves right by 50 when centred and by 100 when
        // right-aligned.
        const double x = (block.width() - lineWidth(line)) * factor;
        line.setPosition(QPointF(x, line.position().y()));
    }
    painter.setPen(fillColor(config.color, 1));
    // Keeps the text out of the padding when the canvas was clamped to its largest side and the
    // block no longer fits.
    painter.setClipRect(QRectF(pad, pad, width - 2 * pad, height - 2 * pad));
    layout.draw(&painter, QPointF(pad, pad));
    // Finishes the painting before the buffer is handed over.
    painter.end();
    return std::move(canvas->buffer);
}

}  // namespace qm
