#pragma once

#include "ui/kit/VerticalDragStrip.h"

namespace qm {

// The strip between two stacked panes: a hairline that reports every vertical drag.
class SplitDivider : public VerticalDragStrip {
    Q_OBJECT
  public:
    static constexpr int kHeight = 8;
    explicit SplitDivider(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qm
