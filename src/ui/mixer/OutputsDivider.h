#pragma once

#include <QWidget>

namespace qm {

// The upright "OUT" separator between the channel strips and the output strips, 18 wide.
class OutputsDivider : public QWidget {
    Q_OBJECT
  public:
    explicit OutputsDivider(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {18, 170}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qm
