#pragma once

#include <QWidget>

class QSpinBox;

namespace qm {

class SegmentedPicker;

// How often an overlay's animation plays: "Once", "Repeat" a number of times, or "Continuous".
// It shows the count its owner passes and keeps only the count Repeat returns to.
class OverlayLoopControl : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kFirstRepeatCount = 3;

    explicit OverlayLoopControl(QWidget* parent = nullptr);

    void setCurrent(int count);
    int lastCount() const { return lastCount_; }
    SegmentedPicker* picker() const { return picker_; }
    QSpinBox* stepper() const { return stepper_; }

  signals:
    void changed(int count);

  private:
    SegmentedPicker* picker_;
    QSpinBox* stepper_;
    int lastCount_ = kFirstRepeatCount;
};

}  // namespace qm
