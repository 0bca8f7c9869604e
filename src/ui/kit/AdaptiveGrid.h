#pragma once

#include <QWidget>
#include <vector>

class QGridLayout;

namespace qm {

// Cells in as many equal columns as fit, each at least `minimumCellWidth` wide, `spacing` apart
// both ways; they flow again when the width changes.
class AdaptiveGrid : public QWidget {
    Q_OBJECT
  public:
    AdaptiveGrid(int minimumCellWidth, int spacing, QWidget* parent = nullptr);

    // The grid takes the cells and lays them out in the given order; cells it held that are not
    // among them are deleted, the others kept.
    void setCells(std::vector<QWidget*> cells);
    int columnCount() const { return columns_; }
    // One column wide: the grid flows into fewer columns instead of holding the width it has.
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void place(bool force);

    int minimumCellWidth_;
    int spacing_;
    std::vector<QWidget*> cells_;
    QGridLayout* grid_;
    int columns_ = 0;
};

}  // namespace qm
