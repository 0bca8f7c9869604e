#pragma once

#include <QListWidget>

#include "base/Uuid.h"

namespace qm {

class AppModel;
class SwitcherEngine;

// A switcher's Preview layers, topmost first, each with its source's kind symbol and name; a
// click selects the layer on that switcher.
class PreviewLayerList : public QListWidget {
    Q_OBJECT
  public:
    PreviewLayerList(AppModel& model, SwitcherEngine& switcher, QWidget* parent = nullptr);

  private:
    void refresh();

    AppModel& model_;
    SwitcherEngine& switcher_;
    std::vector<Uuid> rows_;
};

}  // namespace qm
