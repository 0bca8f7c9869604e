#pragma once

#include <QWidget>

namespace qm {

class MeterScale;
class VerticalFader;

// An output strip's middle: the dB scale (24 × 170), the given meter column (18 × 170) and a
// 0…1 vertical fader (34 × 170).
class StripControls : public QWidget {
    Q_OBJECT
  public:
    StripControls(QWidget* meter, QWidget* parent = nullptr);

    VerticalFader& fader() const { return *fader_; }
    QWidget& meter() const { return *meter_; }
    MeterScale& scale() const { return *scale_; }

  private:
    MeterScale* scale_;
    QWidget* meter_;
    VerticalFader* fader_;
};

}  // namespace qm
