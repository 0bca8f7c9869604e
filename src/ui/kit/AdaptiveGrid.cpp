/*
 * Derives the column count from the width and fills a QGridLayout row by row, placing cells again
 * only when that count or the cell list changes.
 */
#include "ui/kit/AdaptiveGrid.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <algorithm>

namespace qm {

AdaptiveGrid::AdaptiveGrid(int minimumCellWidth, int spacing, QWidget* parent)
    : QWidget(parent),
      minimumCellWidth_(minimumCellWidth),
      spacing_(spacing),
      grid_(new QGridLayout(this)) {
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(spacing_);
}

void AdaptiveGrid::setCells(std::vector<QWidget*> cells) {
    for (auto* cell : cells_) {
        if (std::find(cells.begin(), cells.end(), cell) == cells.end()) delete cell;
    }
    cells_ = std::move(cells);
    place(true);
}

QSize AdaptiveGrid::minimumSizeHint() const {
    return {minimumCellWidth_, QWidget::minimumSizeHint().height()};
}

void AdaptiveGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place(false);
}

void AdaptiveGrid::place(bool force) {
    // n columns need n cells and n − 1 gaps, hence the one extra spacing: 440 px with cells of 130
    // and gaps of 12 gives 452 / 142 = 3.
    const int columns = std::max(1, (width() + spacing_) / (minimumCellWidth_ + spacing_));
    if (columns == columns_ && !force) return;
    columns_ = columns;
    for (auto* cell : cells_) grid_->removeWidget(cell);
    // QGridLayout keeps its column count after cells leave, so old stretches would hold width for
    // empty columns.
    for (int c = 0; c < grid_->columnCount(); ++c) grid_->setColumnStretch(c, 0);
    for (std::size_t i = 0; i < cells_.size(); ++i)
        grid_->addWidget(cells_[i], int(i) / columns, int(i) % columns);
    for (int c = 0; c < columns; ++c) grid_->setColumnStretch(c, 1);
}

}  // namespace qm
