/*
 * Keeps the whole text apart from what QLabel displays, and cuts the displayed text anew when the
 * text or the width changes.
 */
#include "ui/kit/ElidedLabel.h"

#include <QFontMetrics>

namespace qm {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode_(mode) {
    setTextFormat(Qt::PlainText);
    // A QLabel's width hint follows its displayed text. Ignoring it keeps a long text from
    // widening the layout and lets a shortened one grow back.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
    if (text == fullText_) return;
    fullText_ = text;
    setToolTip(text);
    elide();
}

QSize ElidedLabel::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 8, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide() {
    setText(fontMetrics().elidedText(fullText_, mode_, std::max(width(), 1)));
}

}  // namespace qm
