#pragma once

#include <QObject>
#include <functional>

namespace qm {

class CoalescedRefresh;
struct DeckReadView;

// Gathers the change signals of everything a tile's look reads (the model's switches, the
// switchers, the streams, the mixer, the stores, the presenter) into one pass per event-loop turn;
// the pass is told whether the deck store changed since the last one. Main thread only.
class DeckLookPass : public QObject {
    Q_OBJECT
  public:
    DeckLookPass(const DeckReadView& deck, QObject* owner,
                 std::function<void(bool deckChanged)> pass);

    void request();
    // Runs the pending pass now.
    void runNow();

  private:
    std::function<void(bool)> pass_;
    CoalescedRefresh* coalesced_;
    bool deckChanged_ = true;
};

}  // namespace qm
