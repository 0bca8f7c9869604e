/*
 * Paints a flat two-state button from a cached picture. The state is on_, not QAbstractButton's
 * checked state, so a click alone changes nothing: the owner reacts to it and calls setOn.
 */
#include "ui/deck/StripButton.h"

#include <QPainter>

#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

StripButton::StripButton(const QString& text, QColor color, bool compact, QWidget* parent)
    : QAbstractButton(parent), color_(color), compact_(compact) {
    setText(text);
    setFocusPolicy(Qt::NoFocus);
    setFont(systemFont(compact ? 8 : 10, QFont::Bold));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StripButton::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    // The cache is given the label but not the state, so without this the picture of the old state
    // would be painted again.
    picture_.clear();
    update();
}

QSize StripButton::sizeHint() const {
    return {QFontMetrics(font()).horizontalAdvance(text()) + 6, compact_ ? 14 : 18};
}

// Narrower than the label on purpose of layout: a tight row may squeeze the button to 10 pixels,
// cutting into the text.
QSize StripButton::minimumSizeHint() const { return {10, compact_ ? 14 : 18}; }

// Drawn once per size and state: shaping the label at every paint costs more than the strip.
void StripButton::paintEvent(QPaintEvent*) {
    picture_.paint(*this, text(), [this](QPainter& p) { draw(p); });
}

void StripButton::draw(QPainter& p) const {
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = on_ ? color_ : QColor(255, 255, 255);
    fill.setAlphaF(on_ ? 0.85f : 0.06f);
    QColor outline = on_ ? color_ : foregroundColor(Foreground::secondary);
    // Scales the theme colour's own alpha instead of replacing it: 0.5 would become 0.2.
    if (!on_) outline.setAlphaF(outline.alphaF() * 0.4f);
    p.setPen(QPen(outline, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 4, 4);
    p.setPen(on_ ? QColor(Qt::white) : foregroundColor(Foreground::secondary));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace qm
