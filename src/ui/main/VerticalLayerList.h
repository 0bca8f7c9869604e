#pragma once

#include <QListWidget>

#include "base/Uuid.h"

namespace qm {

class AppModel;
class SwitcherEngine;

// The 9:16 Preview's layers beside the vertical monitor, topmost first; a click selects the
// layer on the vertical switcher.
class VerticalLayerList : public QListWidget {
    Q_OBJECT
  public:
    VerticalLayerList(AppModel& model, SwitcherEngine& switcher, QWidget* parent = nullptr);

  private:
    void refresh();

    AppModel& model_;
    SwitcherEngine& switcher_;
    std::vector<Uuid> rows_;
};

}  // namespace qm
