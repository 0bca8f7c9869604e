// Redraw cost of the generated stills, each beside the same drawing done by plain QPainter into
// a QImage of its own (no buffer wrapping, no fill routine, no layout of ours).
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "BenchTiming.h"
#include "sources/ShapePaths.h"
#include "sources/ShapeSource.h"
#include "sources/TextSource.h"

using namespace qm;

namespace {

// Times shape and text redraws and prints each beside a direct QPainter drawing. For each case
// main passes the buffer-making call to millisecondsPer and the matching content to plainShape or
// plainText, and report prints both figures with their ratio. The plain versions create and clear
// a new image in every call, so that cost is part of the anchor.
double plainShape(const QPainterPath& path, const QBrush& brush, int iterations) {
    return bench::millisecondsPer(iterations, [&] {
        QImage image(ShapeSource::kSide, ShapeSource::kSide, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, brush);
    });
}

// Reads only the font, size and string from the config and ignores its background. The linear
// panel case therefore has the same anchor work as the default one, and its ratio includes the
// cost of the panel.
double plainText(const TextConfig& config, int iterations) {
    return bench::millisecondsPer(iterations, [&] {
        QImage image(700, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QFont font(QString::fromStdString(config.fontName));
        // Pixel sizes are whole numbers, so a fraction is cut off: 48.5 would become 48.
        font.setPixelSize(static_cast<int>(config.fontSize));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, 700, 300), Qt::AlignCenter,
                         QString::fromStdString(config.text));
    });
}

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before the application object is built, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    constexpr int kIterations = 60;
    // 40.96 + 942.08 + 40.96 = 1024, so the box leaves a 4 % margin on each side of a 1024 square.
    const QRectF box(40.96, 40.96, 942.08, 942.08);

    const ShapeConfig solidHeart{ShapeType::heart, ShapeFill{}};
    bench::report(
        "shape redraw (solid heart)",
        bench::millisecondsPer(kIterations, [&] { ShapeSource::makeShapePixelBuffer(solidHeart); }),
        "QPainter fillPath", plainShape(heartPath(box), QColor(77, 140, 255), kIterations));

    ShapeConfig angularStar{ShapeType::star, ShapeFill{}};
    angularStar.fill.style = ShapeFill::Style::angular;
    // The sweep starts at three o'clock around the box centre, (512, 512), and runs
    // counter-clockwise from blue to magenta.
    QConicalGradient conical(box.center(), 0);
    conical.setColorAt(0, Qt::blue);
    conical.setColorAt(1, Qt::magenta);
    bench::report("shape redraw (angular star)",
                  bench::millisecondsPer(kIterations,
                                         [&] { ShapeSource::makeShapePixelBuffer(angularStar); }),
                  "QPainter conical fillPath", plainShape(starPath(5, box), conical, kIterations));

    TextConfig text;
    text.fontName = "Noto Sans";
    bench::report(
        "text redraw (default)",
        bench::millisecondsPer(kIterations, [&] { TextSource::makeTextPixelBuffer(text); }),
        "QPainter drawText", plainText(text, kIterations));
    text.backgroundEnabled = true;
    text.background.style = ShapeFill::Style::linear;
    bench::report(
        "text redraw (linear panel)",
        bench::millisecondsPer(kIterations, [&] { TextSource::makeTextPixelBuffer(text); }),
        "QPainter drawText", plainText(text, kIterations));
    return 0;
}
