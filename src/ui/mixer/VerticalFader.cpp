/*
 * Keeps a gain fader's decibel tip current for the operator's moves and the caller's `setValue`.
 */
#include "ui/mixer/VerticalFader.h"

namespace qm {

VerticalFader::VerticalFader(float min, float max, QWidget* parent)
    : ValueSlider(Qt::Vertical, SliderScale::perUnit(min, max), parent) {
    connect(this, &ValueSlider::valueMoved, this,
            [this](float value) { setToolTip(QString::fromStdString(gainReadout(value))); });
}

void VerticalFader::setValue(float value) {
    ValueSlider::setValue(value);
    // Needed here because the base `setValue` emits no `valueMoved`.
    setToolTip(QString::fromStdString(gainReadout(value)));
}

}  // namespace qm
