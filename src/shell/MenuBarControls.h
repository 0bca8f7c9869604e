#pragma once

#include <QMenu>
#include <QObject>
#include <functional>

#include "shell/MenuBarItems.h"

namespace qm {

class AppModel;

// The tray menu: built from the model's state each time it opens and whenever the model
// announces a change; every item ends in a model operation. Main thread only.
class MenuBarControls : public QObject {
    Q_OBJECT
  public:
    MenuBarControls(AppModel& model, std::function<void()> openQuillmarrow);

    QMenu& menu() { return menu_; }
    MenuBarState readState() const;
    void rebuild();

  private:
    void run(const MenuBarItem& item, bool checked);

    AppModel& model_;
    std::function<void()> openQuillmarrow_;
    QMenu menu_;
};

}  // namespace qm
