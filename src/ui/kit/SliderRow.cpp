/*
 * Holds the conversion between whole slider positions and doubles, and a row that sets a
 * ContinuousSlider between a name and a readout. The row hands values to the slider and passes its
 * `moved` on. It never writes the readout by itself: the text changes only through setReadout.
 */
#include "ui/kit/SliderRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <algorithm>
#include <cmath>

#include "ui/kit/TextStyles.h"

namespace qm {

int sliderPosition(double value, double min, double max) {
    // Written as a negation so that a NaN end lands here too, along with an empty or reversed
    // range, which would divide by zero or turn the scale round.
    if (!(max > min)) return 0;
    const double t = std::clamp((value - min) / (max - min), 0.0, 1.0);
    // A NaN value passes through the clamp unchanged and has no meaningful rounding to an integer.
    if (std::isnan(t)) return 0;
    // For 2.5 in 0…10, t is 0.25 and the position 2500, which sliderValue turns back into 2.5.
    return static_cast<int>(std::lround(t * kSliderSteps));
}

double sliderValue(int position, double min, double max) {
    // The ends are returned as given, so floating-point rounding in the formula below cannot miss
    // them.
    if (position <= 0) return min;
    if (position >= kSliderSteps) return max;
    return min + (max - min) * position / kSliderSteps;
}

SliderRow::SliderRow(const QString& label, double min, double max, int readoutWidth,
                     QWidget* parent)
    : QWidget(parent), min_(min), max_(max), slider_(new ContinuousSlider(min, max)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* name = new QLabel(label);
    name->setMinimumWidth(kLabelWidth);
    row->addWidget(name);
    row->addWidget(slider_, 1);
    if (readoutWidth > 0) {
        readout_ = new QLabel;
        readout_->setFont(textFont(TextStyle::callout));
        readout_->setFixedWidth(readoutWidth);
        readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(readout_);
    }
    connect(slider_, &ContinuousSlider::moved, this, &SliderRow::moved);
}

void SliderRow::setValue(double value) { slider_->showValue(value); }

double SliderRow::value() const { return slider_->currentValue(); }

void SliderRow::setReadout(const QString& text) {
    if (readout_) readout_->setText(text);
}

}  // namespace qm
