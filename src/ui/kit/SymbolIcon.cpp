/*
 * Draws the bundled SVG symbols as pixmaps in a chosen colour and size. Both public functions look
 * the name up in the symbol table and end in renderIcon(), which keeps the sources and the
 * finished pixmaps in two caches. An icon made by symbolIcon() holds a path and an optional tint,
 * and picks its colour at each paint, so it follows a change of the application palette.
 */
#include "ui/kit/SymbolIcon.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>
#include <cmath>

#include "ui/kit/SymbolTable.h"

namespace qm {
namespace {

// The static caches have no lock, hence one thread only, and nothing is removed from them: each
// new size, ratio or colour adds a pixmap for the life of the program.
QPixmap renderIcon(const QString& path, int size, const QColor& color, qreal dpr) {
    static QHash<QString, QByteArray> svgs;
    static QHash<QString, QPixmap> pixmaps;
    const QString key =
        QStringLiteral("%1|%2|%3|%4").arg(path).arg(size).arg(dpr).arg(color.rgba(), 8, 16);
    if (auto it = pixmaps.constFind(key); it != pixmaps.constEnd()) return *it;

    auto svg = svgs.constFind(path);
    if (svg == svgs.constEnd()) {
        QFile file(path);
        // A file that can't be opened is cached as empty data, so it isn't tried again and its
        // icon comes out transparent.
        svg = svgs.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    QByteArray tinted = *svg;
    // HexRgb leaves the alpha out; it is applied below as the painter's opacity. The replacement
    // detaches `tinted`, so the cached source keeps its placeholder.
    tinted.replace("currentColor", color.name(QColor::HexRgb).toLatin1());

    // Size 16 at ratio 2 gives a 32-pixel image, which the ratio set below makes 16 units wide
    // again.
    const int pixels = int(std::lround(size * dpr));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter has to end before the image is moved into the pixmap, hence the block.
        QPainter painter(&image);
        painter.setOpacity(color.alphaF());
        QSvgRenderer(tinted).render(&painter, QRectF(0, 0, pixels, pixels));
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(dpr);
    pixmaps.insert(key, pixmap);
    return pixmap;
}

class SymbolIconEngine final : public QIconEngine {
  public:
    SymbolIconEngine(QString path, std::optional<QColor> tint)
        : path_(std::move(path)), tint_(tint) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = std::min(rect.width(), rect.height());
        const QRect square(rect.x() + (rect.width() - side) / 2,
                           rect.y() + (rect.height() - side) / 2, side, side);
        painter->drawPixmap(square, renderIcon(path_, side, colorFor(mode), dpr));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return renderIcon(path_, std::min(size.width(), size.height()), colorFor(mode), 1.0);
    }

    QIconEngine* clone() const override { return new SymbolIconEngine(path_, tint_); }

  private:
    // An opaque tint drops to alpha 0.35 when disabled; in the other modes a tint wins over the
    // palette, even when selected.
    QColor colorFor(QIcon::Mode mode) const {
        const QPalette palette = QGuiApplication::palette();
        if (mode == QIcon::Disabled) {
            if (!tint_) return palette.color(QPalette::Disabled, QPalette::WindowText);
            QColor faded = *tint_;
            faded.setAlphaF(faded.alphaF() * 0.35f);
            return faded;
        }
        if (tint_) return *tint_;
        return palette.color(mode == QIcon::Selected ? QPalette::HighlightedText
                                                     : QPalette::WindowText);
    }

    QString path_;
    std::optional<QColor> tint_;
};

}  // namespace

QIcon symbolIcon(std::string_view symbol, std::optional<QColor> tint) {
    // QIcon takes ownership of the engine.
    return QIcon(new SymbolIconEngine(SymbolTable::shared().iconPath(symbol), tint));
}

QPixmap symbolPixmap(std::string_view symbol, int size, const QColor& color,
                     qreal devicePixelRatio) {
    return renderIcon(SymbolTable::shared().iconPath(symbol), size, color, devicePixelRatio);
}

}  // namespace qm
