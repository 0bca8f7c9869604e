/*
 * Shows a tinted symbol and fades it in a loop by feeding an animation's values into an opacity
 * effect on the label. The animation's own running state serves as the pulsing flag, so there is
 * no second flag to keep in step.
 */
#include "ui/mixer/PulsingSymbol.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

#include "ui/kit/SymbolIcon.h"

namespace qm {

PulsingSymbol::PulsingSymbol(std::string symbol, int size, QWidget* parent)
    : QLabel(parent),
      symbol_(std::move(symbol)),
      size_(size),
      effect_(new QGraphicsOpacityEffect(this)),
      pulse_(new QVariantAnimation(this)) {
    setFixedSize(size, size);
    effect_->setOpacity(1.0);
    setGraphicsEffect(effect_);
    pulse_->setDuration(1000);
    pulse_->setStartValue(1.0);
    // One loop goes 1.0 at 0 ms, 0.4 at 500 ms and 1.0 at 1000 ms; equal ends let it repeat
    // without a jump.
    pulse_->setKeyValueAt(0.5, 0.4);
    pulse_->setEndValue(1.0);
    pulse_->setLoopCount(-1);
    connect(pulse_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { effect_->setOpacity(value.toDouble()); });
}

void PulsingSymbol::setTint(const QColor& tint) {
    setPixmap(symbolPixmap(symbol_, size_, tint, devicePixelRatioF()));
}

void PulsingSymbol::setPulsing(bool pulsing) {
    if (pulsing == isPulsing()) return;
    if (pulsing) {
        pulse_->start();
    } else {
        pulse_->stop();
        // Stopping leaves the last animated value in the effect, perhaps 0.4, so full opacity is
        // put back by hand.
        effect_->setOpacity(1.0);
    }
}

bool PulsingSymbol::isPulsing() const { return pulse_->state() == QAbstractAnimation::Running; }

double PulsingSymbol::opacity() const { return effect_->opacity(); }

}  // namespace qm
