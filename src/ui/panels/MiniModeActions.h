#pragma once

#include <QObject>

#include "app/TileLook.h"
#include "base/PixelBuffer.h"
#include "control/deck/DeckTile.h"

namespace qm {

class DeckStore;
class StreamingEngine;

// What the mini panel shows and calls of the model. `changed` announces a change of what the
// lights read beyond the deck store and the streaming engine, which the panel observes itself.
// Main thread only.
class MiniModeActions : public QObject {
    Q_OBJECT
  public:
    virtual bool isRecording() const = 0;
    virtual StreamingEngine& streaming() = 0;
    virtual DeckStore& decks() = 0;
    virtual TileLook tileLook(const DeckTile& tile) const = 0;
    virtual void performDeckTile(const DeckTile& tile) = 0;
    virtual void toggleMiniMode() = 0;
    // The latest Program frame; none once the model is gone.
    virtual PixelBufferRef programPixelBuffer() const = 0;

  signals:
    void changed();
};

}  // namespace qm
