#pragma once

#include "ui/kit/VerticalDragStrip.h"

namespace qm {

// The strip under the monitors that resizes them: a capsule that reports a drag once it has
// moved 10 points.
class ResizeHandle : public VerticalDragStrip {
    Q_OBJECT
  public:
    static constexpr int kMinimumDragDistance = 10;

    explicit ResizeHandle(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qm
