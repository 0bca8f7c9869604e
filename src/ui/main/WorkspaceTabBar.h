#pragma once

#include <QWidget>
#include <vector>

#include "ui/main/WorkspaceTab.h"

namespace qm {

class TabButton;

// One tab per workspace page, Deck first, in the accent colour when selected.
class WorkspaceTabBar : public QWidget {
    Q_OBJECT
  public:
    explicit WorkspaceTabBar(WorkspaceTab selected, QWidget* parent = nullptr);

    WorkspaceTab selected() const { return selected_; }
    void setSelected(WorkspaceTab tab);
    const std::vector<TabButton*>& tabs() const { return tabs_; }

  signals:
    void tabChosen(WorkspaceTab tab);

  private:
    WorkspaceTab selected_;
    std::vector<TabButton*> tabs_;
};

}  // namespace qm
