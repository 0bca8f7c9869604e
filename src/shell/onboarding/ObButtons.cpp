/*
 * Provides the buttons in two ways: makeObButton() dresses a stock push button with a style sheet
 * derived from one tint, while the primary button and the switch paint themselves. Pressed and
 * checked states stay with Qt's button classes and are read at paint time.
 */
#include "shell/onboarding/ObButtons.h"

#include <QGraphicsDropShadowEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "shell/onboarding/OnboardingPalette.h"
#include "ui/kit/Theme.h"

namespace qm {

QPushButton* makeObButton(const QString& title, ObButtonStyle style, const QColor& tint,
                          int fontPixels) {
    auto* button = new QPushButton(title);
    // In a dialog, an auto-default button takes over Return when it gets focus. Turning this off
    // leaves Return to the primary button.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(obFont(fontPixels));
    QString sheet;
    switch (style) {
        case ObButtonStyle::plain:
            sheet = QStringLiteral(
                        "QPushButton { border: none; background: transparent; color: %1; "
                        "padding: 2px 0px; } QPushButton:pressed { color: %2; }")
                        .arg(obStyleColor(tint), obStyleColor(withAlpha(tint, 0.6)));
            break;
        case ObButtonStyle::bordered:
            // The frame is the tint at low opacity, 0.16 and 0.28 while pressed, with the text in
            // the tint itself.
            sheet = QStringLiteral(
                        "QPushButton { border: none; border-radius: 6px; "
                        "background: %1; color: %2; padding: 4px 11px; } "
                        "QPushButton:pressed { background: %3; }")
                        .arg(obStyleColor(withAlpha(tint, 0.16)), obStyleColor(tint),
                             obStyleColor(withAlpha(tint, 0.28)));
            break;
        case ObButtonStyle::borderedProminent:
            // darker(125) divides the colour's brightness by 1.25, so a value of 200 becomes 160
            // while pressed.
            sheet = QStringLiteral(
                        "QPushButton { border: none; border-radius: 6px; "
                        "background: %1; color: white; padding: 4px 11px; } "
                        "QPushButton:pressed { background: %2; }")
                        .arg(obStyleColor(tint), obStyleColor(tint.darker(125)));
            break;
    }
    button->setStyleSheet(sheet);
    return button;
}

ObPrimaryButton::ObPrimaryButton(QWidget* parent) : QPushButton(parent) {
    setDefault(true);
    setCursor(Qt::PointingHandCursor);
    setFont(obFont(13, QFont::DemiBold));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(withAlpha(obAccent(), 0.35));
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 2);
    setGraphicsEffect(shadow);
}

// Leaves 26 on each side of the text and 8 above and below, so text of 80 by 16 asks for 132 by
// 32. The painting below ignores the widget style, so its size hint would not fit.
QSize ObPrimaryButton::sizeHint() const {
    const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
    return {text.width() + 52, text.height() + 16};
}

void ObPrimaryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, obPrimaryTop());
    gradient.setColorAt(1, obPrimaryBottom());
    QPainterPath shape;
    shape.addRoundedRect(box, 9, 9);
    painter.fillPath(shape, gradient);
    // The shade goes over the gradient but under the label, so the text keeps its colour while
    // pressed.
    if (isDown()) painter.fillPath(shape, withAlpha(Qt::black, 0.12));
    painter.setPen(obPrimaryLabel());
    painter.setFont(font());
    painter.drawText(box, Qt::AlignCenter, text());
}

ObSwitch::ObSwitch(QWidget* parent) : QAbstractButton(parent) {
    // Being checkable makes the base class toggle the state on a click; the painting just reads
    // it.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ObSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath capsule;
    capsule.addRoundedRect(track, track.height() / 2, track.height() / 2);
    painter.fillPath(capsule,
                     isChecked() ? themeColor(ThemeColor::teal) : withAlpha(Qt::white, 0.16));
    // At the hinted 38 by 22 the track is 36 by 20 and the knob 16, with 2 free around it. The
    // knob's left edge is at 3 when off and at 19 when on.
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

}  // namespace qm
