#pragma once

#include <QSlider>

#include "ui/mixer/SliderScale.h"

namespace qm {

// A slider over a value range. What the caller sets from published state is shown without being
// written back; only the operator's moves emit `valueMoved`, at every step of a drag. A value
// outside the range rests at the end of the travel until the operator moves it.
class ValueSlider : public QSlider {
    Q_OBJECT
  public:
    ValueSlider(Qt::Orientation orientation, SliderScale scale, QWidget* parent = nullptr);

    void setValue(float value);
    // The value at the slider's position.
    float positionValue() const { return float(scale_.value(QSlider::value())); }
    const SliderScale& scale() const { return scale_; }

  signals:
    void valueMoved(float value);

  private:
    SliderScale scale_;
};

}  // namespace qm
