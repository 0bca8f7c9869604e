/*
 * Frames a content widget, paints its selection and turns a press and release of the left button
 * into clicked(). A click does not select the card; whoever receives the signal decides that and
 * calls setSelected().
 */
#include "shell/onboarding/ObCard.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "shell/onboarding/OnboardingPalette.h"
#include "ui/kit/Theme.h"

namespace qm {

ObCard::ObCard(QWidget* content, bool selected, QWidget* parent)
    : QWidget(parent), content_(content), glow_(new QGraphicsDropShadowEffect(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(0);
    column->addWidget(content_);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    glow_->setBlurRadius(20);
    glow_->setOffset(0, 0);
    glow_->setColor(withAlpha(obAccent(), 0.25));
    setGraphicsEffect(glow_);
    // setSelected() returns early when nothing changes, so the flag first gets the opposite value.
    // Without this an unselected card would keep its glow, because effects start out enabled.
    selected_ = !selected;
    setSelected(selected);
}

void ObCard::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    glow_->setEnabled(selected);
    update();
}

void ObCard::setClickable(bool clickable) {
    clickable_ = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ObCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal line = selected_ ? 1.5 : 1.0;
    // Inset by half the line so that the stroke is not cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    painter.fillPath(shape, obRaised());
    painter.setPen(QPen(selected_ ? obAccent() : withAlpha(Qt::white, 0.07), line));
    painter.drawPath(shape);
}

void ObCard::mousePressEvent(QMouseEvent* event) {
    pressed_ = clickable_ && event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void ObCard::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the card cancels the click.
    const bool click = pressed_ && rect().contains(event->position().toPoint());
    pressed_ = false;
    QWidget::mouseReleaseEvent(event);
    // Emitted last, when the press is cleared and no member is used afterwards, so a slot may
    // change the card freely.
    if (click) emit clicked();
}

}  // namespace qm
