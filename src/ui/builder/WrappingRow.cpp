/*
 * Keeps two widgets in one box layout and flips its direction on resize, depending on whether
 * their minimum widths fit side by side. The minimum width it reports is that of the wider widget
 * alone, which lets a parent shrink the row far enough for stacking to happen.
 */
#include "ui/builder/WrappingRow.h"

#include <QBoxLayout>
#include <algorithm>

namespace qm {

WrappingRow::WrappingRow(QWidget* lead, QWidget* trail, int spacing, Grow grow, QWidget* parent)
    : QWidget(parent),
      lead_(lead),
      trail_(trail),
      layout_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(spacing);
    layout_->addWidget(lead_, grow == Grow::trail ? 0 : 1);
    layout_->addWidget(trail_, grow == Grow::lead ? 0 : 1);
}

bool WrappingRow::fits(int width) const {
    // Minimum widths of 120 and 80 with a spacing of 8 need 208, so a width of 208 fits and 207
    // stacks.
    return lead_->minimumSizeHint().width() + layout_->spacing() +
               trail_->minimumSizeHint().width() <=
           width;
}

bool WrappingRow::isStacked() const { return layout_->direction() == QBoxLayout::TopToBottom; }

QSize WrappingRow::minimumSizeHint() const {
    const QSize lead = lead_->minimumSizeHint();
    const QSize trail = trail_->minimumSizeHint();
    return {std::max(lead.width(), trail.width()), std::max(lead.height(), trail.height())};
}

void WrappingRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const auto direction = fits(width()) ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Leaving early when nothing changes avoids asking the parent for a new layout on every
    // resize.
    if (layout_->direction() == direction) return;
    layout_->setDirection(direction);
    updateGeometry();
}

}  // namespace qm
