/*
 * Measures and draws short texts from one shared cache of prepared layouts. Measuring a text first
 * also prepares it for drawing, as both go through the same lookup.
 */
#include "ui/mixer/ReadoutTexts.h"

#include <QPainter>
#include <QStaticText>
#include <map>

#include "ui/kit/TextStyles.h"

namespace qm {

namespace {

// Past this many texts they are not meter readouts: start again rather than grow.
constexpr std::size_t kMostTexts = 256;

// The reference lasts until the cache is next cleared, so use it before looking up another text.
const QStaticText& laidOut(const std::string& text) {
    static std::map<std::string, QStaticText> texts;
    if (const auto found = texts.find(text); found != texts.end()) return found->second;
    if (texts.size() >= kMostTexts) texts.clear();
    QStaticText laid(QString::fromStdString(text));
    // Prepared with the same font that `draw` sets, so the layout can be reused there.
    laid.prepare(QTransform(), textFont(TextStyle::caption2));
    return texts.emplace(text, std::move(laid)).first->second;
}

}  // namespace

QSizeF ReadoutTexts::textSize(const std::string& text) { return laidOut(text).size(); }

void ReadoutTexts::draw(QPainter& painter, const std::string& text, const QColor& color,
                        QPointF at) {
    painter.setFont(textFont(TextStyle::caption2));
    painter.setPen(color);
    painter.drawStaticText(at, laidOut(text));
}

}  // namespace qm
