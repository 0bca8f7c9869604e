#pragma once

#include <QWidget>

namespace qm {

class HostClock;
class MiniModeActions;
class MiniMonitorView;
class StatusLight;

// The mini panel's content: the REC and LIVE lights with the way back to the full app, a
// Program monitor, and the active show's tiles. Redrawn whenever the deck store, the streaming
// engine or the model's lights announce a change. Main thread only.
class MiniModeView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kTileUnit = 44;
    static constexpr int kTileGap = 6;
    static constexpr int kDeckWidth = 316;

    // `deckView`, when given, shows the active show's tiles and follows them itself.
    MiniModeView(MiniModeActions& actions, const HostClock& clock, QWidget* deckView = nullptr,
                 QWidget* parent = nullptr);

    void refresh();

  private:
    void rebuildDeck();

    MiniModeActions& actions_;
    StatusLight* rec_;
    StatusLight* live_;
    MiniMonitorView* monitor_;
    QWidget* deckSlot_;
    QWidget* deckView_;
};

}  // namespace qm
