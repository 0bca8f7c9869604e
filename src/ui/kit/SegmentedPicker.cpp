/*
 * Puts one checkable button per title into an exclusive button group, with the title's index as
 * the button's id. The group holds the choice: a click checks a button and its id goes out as
 * `chosen`, while setCurrent and current write and read the checked button. Titles, ids and the
 * indices callers use therefore have to stay in the same order.
 */
#include "ui/kit/SegmentedPicker.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>

namespace qm {

SegmentedPicker::SegmentedPicker(const QStringList& titles, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new QToolButton;
        button->setText(titles[i]);
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setStyleSheet(QStringLiteral(
            "QToolButton { padding: 3px 5px; border: 1px solid rgba(255, 255, 255, 40); }"
            "QToolButton:checked { background: palette(highlight); "
            "color: palette(highlighted-text); }"));
        group_->addButton(button, i);
        row->addWidget(button);
    }
    group_->setExclusive(true);
    if (!titles.isEmpty()) group_->button(0)->setChecked(true);
    // idClicked follows clicks, not setChecked, and a click on the button already chosen sends its
    // index again.
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedPicker::chosen);
}

void SegmentedPicker::setCurrent(int index) {
    // This silences the group only; a button's own toggled signal still goes out.
    const QSignalBlocker blocker(group_);
    if (QAbstractButton* button = group_->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; none is checked only with exclusivity off.
    group_->setExclusive(false);
    if (QAbstractButton* checked = group_->checkedButton()) checked->setChecked(false);
    group_->setExclusive(true);
}

// The id is -1 when no button is checked, as after setCurrent(-1) or with an empty list of titles.
int SegmentedPicker::current() const { return group_->checkedId(); }

QToolButton* SegmentedPicker::button(int index) const {
    // The cast holds because the constructor adds nothing but QToolButtons to the group. An index
    // of no button gives null.
    return static_cast<QToolButton*>(group_->button(index));
}

}  // namespace qm
