/*
 * Runs a QSlider on whole positions and converts to and from doubles only at its interface, always
 * with the current min_ and max_.
 */
#include "ui/kit/ContinuousSlider.h"

#include <QSignalBlocker>

#include "ui/kit/SliderRow.h"

namespace qm {

ContinuousSlider::ContinuousSlider(double min, double max, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), min_(min), max_(max) {
    QSlider::setRange(0, kSliderSteps);
    setTracking(true);
    setTickPosition(QSlider::NoTicks);
    // A twentieth of the travel: 10000 / 20 = 500 positions per page step.
    setPageStep(kSliderSteps / 20);
    connect(this, &QSlider::valueChanged, this,
            [this](int position) { emit moved(sliderValue(position, min_, max_)); });
}

void ContinuousSlider::showValue(double value) {
    if (isSliderDown()) return;
    const QSignalBlocker blocker(this);
    QSlider::setValue(qm::sliderPosition(value, min_, max_));
}

double ContinuousSlider::currentValue() const { return sliderValue(value(), min_, max_); }

// Only the mapping changes. The knob stays where it is and nothing is emitted: at position 5000,
// going from 0…1 to 0…10 turns currentValue() from 0.5 into 5.
void ContinuousSlider::setRange(double min, double max) {
    min_ = min;
    max_ = max;
}

}  // namespace qm
