/*
 * Paints one clickable row of a step list from its step and its state. The step is fixed at
 * construction and supplies the title and symbol, while the state chooses the colour, the font
 * weight and whether a plate is drawn. Changing the state only repaints, because the size hint
 * depends on the text alone. The paddings in the size hint and in the painting have to match, or
 * the title would be cut off.
 */
#include "shell/onboarding/StepRow.h"

#include <QPainter>
#include <QPainterPath>

#include "shell/onboarding/OnboardingPalette.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {
constexpr int kSymbolBox = 20;
constexpr int kGap = 9;
}  // namespace

StepRow::StepRow(OnboardingStep step, QWidget* parent) : QAbstractButton(parent), step_(step) {
    setText(stepTitle(step));
    setAccessibleName(stepTitle(step));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Reachable with Tab, while a mouse click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

void StepRow::setState(State state) {
    if (state_ == state) return;
    state_ = state;
    update();
}

QColor StepRow::foreground() const {
    switch (state_) {
        case State::current:
            return obAccent();
        case State::passed:
            return obText();
        case State::ahead:
            return obMuted();
    }
    return obMuted();
}

QSize StepRow::sizeHint() const {
    // Measured in the heavier weight even when the row is drawn in the normal one, so a row that
    // becomes current still fits the width it asked for.
    const QFontMetrics metrics(obFont(13, QFont::DemiBold));
    // The title starts 10 + 20 + 9 = 39 from the left edge, as in paintEvent. The height is at
    // least 7 + 16 + 7 = 30, whatever the font.
    return {10 + kSymbolBox + kGap + metrics.horizontalAdvance(text()) + 10,
            7 + std::max(metrics.height(), 16) + 7};
}

void StepRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (state_ == State::current) {
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(plate, withAlpha(obAccent(), 0.12));
    }
    const QColor color = foreground();
    const QRect box = rect().adjusted(10, 7, -10, -7);
    const int symbol = 13;
    // Centres the 13-wide symbol in its 20-wide box: (20 - 13) / 2 gives 3 in whole numbers, so it
    // sits 13 from the row's left edge.
    painter.drawPixmap(QRect(box.left() + (kSymbolBox - symbol) / 2,
                             box.top() + (box.height() - symbol) / 2, symbol, symbol),
                       symbolPixmap(stepSymbol(step_), symbol, color, devicePixelRatioF()));
    painter.setFont(obFont(13, state_ == State::current ? QFont::DemiBold : QFont::Normal));
    painter.setPen(color);
    painter.drawText(box.adjusted(kSymbolBox + kGap, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

}  // namespace qm
