#pragma once

#include <QWidget>

#include "ui/deck/DeckServices.h"

class QLabel;

namespace qm {

class DeckGridView;
class DeckLookPass;

// The mini panel's deck: the active show's tiles on the deck's own grid, small (44-point cells,
// compact) and never in edit mode, or a hint while the show has none; redrawn by one look pass
// per event-loop turn. Main thread only.
class MiniDeckView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kUnit = 44;
    static constexpr int kGap = 6;
    static constexpr int kWidth = 316;

    explicit MiniDeckView(DeckServices services, QWidget* parent = nullptr);

    DeckGridView* grid() const { return grid_; }
    QLabel* hint() const { return hint_; }

  private:
    void refresh(bool deckChanged);

    DeckServices services_;
    DeckGridView* grid_;
    QLabel* hint_;
    DeckLookPass* pass_;
};

}  // namespace qm
