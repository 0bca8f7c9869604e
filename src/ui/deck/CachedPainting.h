#pragma once

#include <QPixmap>
#include <QString>
#include <functional>

class QPainter;
class QWidget;

namespace qm {

// A widget's drawing kept as a picture and blitted, drawn again only when the widget's size, its
// pixel ratio or `key` changes, or after `clear`: a deck shows many small widgets whose
// antialiased shapes and shaped labels cost more to paint than to copy.
class CachedPainting {
  public:
    // Paints `widget` from its paint event, first calling `draw` on a cleared, antialiased
    // picture of the widget's size when the kept one is stale.
    void paint(QWidget& widget, const QString& key, const std::function<void(QPainter&)>& draw);
    void clear() { picture_ = QPixmap(); }

  private:
    QPixmap picture_;
    QString key_;
};

}  // namespace qm
