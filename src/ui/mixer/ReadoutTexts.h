#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <string>

class QPainter;

namespace qm {

// Meter readouts in the caption-2 font, laid out once per text for every meter: the texts are
// few ("−∞", "-60" … "6"), so a tick draws glyphs without shaping them. Main thread only.
class ReadoutTexts {
  public:
    static QSizeF textSize(const std::string& text);
    // Draws `text` with its top left corner at `at`.
    static void draw(QPainter& painter, const std::string& text, const QColor& color, QPointF at);
};

}  // namespace qm
