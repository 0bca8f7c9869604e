#pragma once

#include <QWidget>

#include "ui/kit/ContinuousSlider.h"

class QLabel;

namespace qm {

// Slider positions run 0…kSliderSteps over a value range; both ends map onto the range's ends,
// so no position gives a value outside it.
inline constexpr int kSliderSteps = 10000;
int sliderPosition(double value, double min, double max);
double sliderValue(int position, double min, double max);

// A label, a continuous slider over [min, max] and an optional readout of `readoutWidth` pixels
// (none when 0). Every position the slider passes is one `moved`; `setValue` shows a value without
// sending it and leaves a slider the mouse holds alone.
class SliderRow : public QWidget {
    Q_OBJECT
  public:
    // Labels share this width at least, so that the sliders of a column line up.
    static constexpr int kLabelWidth = 64;

    SliderRow(const QString& label, double min, double max, int readoutWidth = 0,
              QWidget* parent = nullptr);

    // A value outside the range puts the slider at the nearer end.
    void setValue(double value);
    double value() const;
    void setReadout(const QString& text);

    ContinuousSlider* slider() const { return slider_; }
    QLabel* readout() const { return readout_; }
    double minimum() const { return min_; }
    double maximum() const { return max_; }

  signals:
    void moved(double value);

  private:
    double min_;
    double max_;
    ContinuousSlider* slider_;
    QLabel* readout_ = nullptr;
};

}  // namespace qm
