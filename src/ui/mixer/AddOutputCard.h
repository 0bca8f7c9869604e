#pragma once

#include <QAbstractButton>

namespace qm {

// The strip layout's dashed "Add output" card, 64 wide, as a plain button.
class AddOutputCard : public QAbstractButton {
    Q_OBJECT
  public:
    explicit AddOutputCard(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {64, 170}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qm
