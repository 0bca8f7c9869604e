#pragma once

#include <QListWidget>

#include "base/Uuid.h"

namespace qm {

class SourceLibrary;
class SwitcherEngine;

// A switcher's Preview layers, topmost first, each with its source's kind symbol and name; a
// click selects the layer on that switcher.
class PreviewLayerList : public QListWidget {
    Q_OBJECT
  public:
    PreviewLayerList(SourceLibrary& library, SwitcherEngine& switcher, QWidget* parent = nullptr);

  private:
    void refresh();

    SourceLibrary& library_;
    SwitcherEngine& switcher_;
    std::vector<Uuid> rows_;
};

}  // namespace qm
