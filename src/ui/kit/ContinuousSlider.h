#pragma once

#include <QSlider>

namespace qm {

// A horizontal slider over the double range [min, max], mapped linearly onto kSliderSteps
// positions whose ends store exactly the range's ends. Only the user's moves are reported;
// `showValue` shows a value without sending it (one outside the range puts the knob at its end)
// and leaves a knob the mouse holds alone.
class ContinuousSlider : public QSlider {
    Q_OBJECT
  public:
    ContinuousSlider(double min, double max, QWidget* parent = nullptr);

    void showValue(double value);
    double currentValue() const;
    void setRange(double min, double max);
    double minimum() const { return min_; }
    double maximum() const { return max_; }

  signals:
    void moved(double value);

  private:
    using QSlider::setRange;
    double min_;
    double max_;
};

}  // namespace qm
