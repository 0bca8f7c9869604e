/*
 * Holds a number inside a range and steps it from two small arrow buttons. Clicks go through
 * move(), which clamps, stores, updates the arrows and then signals, while setValue() does the
 * same without the signal.
 */
#include "ui/kit/Stepper.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/kit/SymbolIcon.h"

namespace qm {

namespace {
QToolButton* makeArrow(std::string_view symbol, const QString& name) {
    auto* arrow = new QToolButton;
    arrow->setIcon(symbolIcon(symbol));
    arrow->setIconSize(QSize(12, 12));
    arrow->setFixedSize(22, 13);
    arrow->setAutoRaise(true);
    arrow->setAccessibleName(name);
    return arrow;
}
}  // namespace

// `minimum` must not exceed `maximum`, as std::clamp is undefined otherwise.
Stepper::Stepper(double minimum, double maximum, double step, double value, QWidget* parent)
    : QWidget(parent),
      minimum_(minimum),
      maximum_(maximum),
      step_(step),
      value_(std::clamp(value, minimum, maximum)),
      up_(makeArrow("chevron.up", QStringLiteral("Increment"))),
      down_(makeArrow("chevron.down", QStringLiteral("Decrement"))) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(up_);
    column->addWidget(down_);
    connect(up_, &QToolButton::clicked, this, [this] { move(step_); });
    connect(down_, &QToolButton::clicked, this, [this] { move(-step_); });
    showEnds();
}

void Stepper::setValue(double value) {
    value_ = std::clamp(value, minimum_, maximum_);
    showEnds();
}

void Stepper::move(double by) {
    // At 9.5 in a range up to 10, a step of 1 lands on 10; a step that changes nothing sends no
    // signal.
    const double next = std::clamp(value_ + by, minimum_, maximum_);
    if (next == value_) return;
    value_ = next;
    showEnds();
    emit changed(value_);
}

// Exact comparison is enough, because clamping stores the limit itself.
void Stepper::showEnds() {
    up_->setEnabled(value_ < maximum_);
    down_->setEnabled(value_ > minimum_);
}

}  // namespace qm
