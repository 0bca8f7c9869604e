/*
 * Maps a float value onto integer slider steps through `SliderScale`; the operator's moves leave
 * as `valueMoved`.
 */
#include "ui/mixer/ValueSlider.h"

#include <QSignalBlocker>

namespace qm {

ValueSlider::ValueSlider(Qt::Orientation orientation, SliderScale scale, QWidget* parent)
    : QSlider(orientation, parent), scale_(scale) {
    setRange(0, scale_.steps);
    setSingleStep(std::max(1, scale_.steps / 100));
    setPageStep(std::max(1, scale_.steps / 10));
    connect(this, &QSlider::valueChanged, this,
            [this](int position) { emit valueMoved(float(scale_.value(position))); });
}

void ValueSlider::setValue(float value) {
    // Only the emission is blocked, so `valueMoved` stays silent while the handle still moves and
    // repaints.
    const QSignalBlocker blocker(this);
    QSlider::setValue(scale_.position(value));
}

}  // namespace qm
