#pragma once

#include <QWidget>

namespace qm {

// The decibel scale beside a vertical meter of the same height: a tick and a label at each mark,
// "-inf" at the foot. The caller gives its size (24 points wide beside the strips' meters).
class MeterScale : public QWidget {
    Q_OBJECT
  public:
    explicit MeterScale(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qm
