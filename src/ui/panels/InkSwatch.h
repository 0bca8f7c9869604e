#pragma once

#include <QAbstractButton>

#include "control/presenter/InkStroke.h"

namespace qm {

// One colour of the bar's palette: a 14-point circle, ringed solid white while it is the ink
// colour, faintly otherwise.
class InkSwatch : public QAbstractButton {
    Q_OBJECT
  public:
    explicit InkSwatch(InkColor color, QWidget* parent = nullptr);

    const InkColor& color() const { return color_; }
    bool isCurrent() const { return current_; }
    void setCurrent(bool current);
    QSize sizeHint() const override { return {14, 14}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    InkColor color_;
    bool current_ = false;
};

}  // namespace qm
