#pragma once

#include <QWidget>

class QToolButton;

namespace qm {

// Up and down arrows that move a value by a step within a range; each arrow is disabled at its
// end. `changed` carries the operator's moves only.
class Stepper : public QWidget {
    Q_OBJECT
  public:
    Stepper(double minimum, double maximum, double step, double value, QWidget* parent = nullptr);

    double value() const { return value_; }
    // Shows a value, clamped into the range, without sending it.
    void setValue(double value);
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

  signals:
    void changed(double value);

  private:
    void move(double by);
    void showEnds();

    double minimum_, maximum_, step_, value_;
    QToolButton* up_;
    QToolButton* down_;
};

}  // namespace qm
