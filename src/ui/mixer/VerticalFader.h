#pragma once

#include "ui/mixer/ValueSlider.h"

namespace qm {

// The upright gain fader: a vertical slider over `min`…`max` with 1000 steps per unit, the low
// end at the bottom; linear, no taper, no detent. Its help tip reads the gain out in decibels.
class VerticalFader : public ValueSlider {
    Q_OBJECT
  public:
    VerticalFader(float min, float max, QWidget* parent = nullptr);

    void setValue(float value);
};

}  // namespace qm
