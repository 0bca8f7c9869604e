#pragma once

#include <QWidget>
#include <functional>

#include "app/TileLook.h"
#include "control/deck/Deck.h"

namespace qm {

// One show's tiles on the free grid, placed by `placeTiles`, each drawn as a tile of its look.
// Without editing a click fires the tile through `onTap`. Main thread only.
class MiniDeckGrid : public QWidget {
    Q_OBJECT
  public:
    using Look = std::function<TileLook(const DeckTile&)>;

    MiniDeckGrid(const Deck& deck, bool editing, int unit, int gap, Look look, int width,
                 QWidget* parent = nullptr);

    // max(4, whole cell pitches in width + gap).
    static int columnsFor(int width, int unit, int gap);

    std::function<void(const DeckTile&)> onTap;

    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return size_; }

  private:
    QSize size_;
};

}  // namespace qm
