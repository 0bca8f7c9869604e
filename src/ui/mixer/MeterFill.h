#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QWidget;

namespace qm {

// A meter's track and its rounded fill, drawn from pixmaps made once per kind of meter and size
// and shared by the meters alike: the track, the track under a full fill of each colour, and the
// fill's moving end at each quarter-point offset. A tick blits three pieces instead of
// rasterising a rounded path over the track. Main thread only.
class MeterFill {
  public:
    using DrawTrack = std::function<void(QPainter& painter, double w, double h)>;

    // The fill grows from the bottom edge of its area (vertical) or from the left (horizontal).
    // Meters of one `kind` draw the same track and fill area at the same size.
    MeterFill(const char* kind, Qt::Orientation growth, double radius);

    // Paints the track (`variant` tells its looks apart) and a fill `lengthQuarters` / 4 long
    // inside `area`, the rectangle a full fill covers.
    void paint(QPainter& painter, const QWidget& widget, int variant, const DrawTrack& track,
               const QRectF& area, int lengthQuarters, const QColor& color);

    // The band across `widget` between two positions along the growth axis (widget pixels,
    // downwards or rightwards), widened by what a fill's end there paints.
    QRect band(const QWidget& widget, double from, double to) const;

  private:
    struct Piece {
        QRgb color;
        int offset;  // quarter points past the pixel; -1: the whole fill
        QPixmap pixmap;
    };
    struct Pictures {
        QSize size;
        qreal ratio = 1;
        QRectF area;
        QPixmap track;
        std::vector<Piece> pieces;
    };
    void use(const QWidget& widget, int variant, const DrawTrack& track, const QRectF& area);
    const QPixmap& piece(QRgb color, int offset);
    QPixmap blank(QSize size) const;

    const char* kind_;
    Qt::Orientation growth_;
    double radius_;
    int capPixels_;
    int variant_ = 0;
    std::shared_ptr<Pictures> pictures_;
};

}  // namespace qm
