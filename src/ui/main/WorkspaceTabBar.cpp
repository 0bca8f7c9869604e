/*
 * Builds a row of tab buttons and keeps one of them selected. A click and a call from code both go
 * through setSelected, but only a click emits tabChosen.
 */
#include "ui/main/WorkspaceTabBar.h"

#include <QHBoxLayout>

#include "ui/kit/Theme.h"
#include "ui/main/TabButton.h"

namespace qm {

WorkspaceTabBar::WorkspaceTabBar(WorkspaceTab selected, QWidget* parent)
    : QWidget(parent), selected_(selected) {
    setObjectName("WorkspaceTabBar");
    // A QWidget subclass needs this attribute to paint a style sheet background.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#WorkspaceTabBar { background: rgba(0, 0, 0, 38); border-radius: 9px; }");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(4);
    for (WorkspaceTab tab : kAllWorkspaceTabs) {
        auto* button = new TabButton(
            std::string(symbolName(tab)),
            QString::fromUtf8(rawValue(tab).data(), static_cast<qsizetype>(rawValue(tab).size())),
            themeColor(ThemeColor::accent), 7);
        connect(button, &TabButton::clicked, this, [this, tab] {
            // The selection changes before the signal, so a slot that asks selected() gets the new
            // tab.
            setSelected(tab);
            emit tabChosen(tab);
        });
        row->addWidget(button);
        tabs_.push_back(button);
    }
    row->addStretch();
    setSelected(selected);
}

void WorkspaceTabBar::setSelected(WorkspaceTab tab) {
    selected_ = tab;
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        // Buttons were added in kAllWorkspaceTabs order, so the index pairs them.
        tabs_[i]->setSelected(kAllWorkspaceTabs[i] == tab);
    }
}

}  // namespace qm
