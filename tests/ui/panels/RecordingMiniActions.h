/*
 * Gives mini panel tests an actions object that records tile presses and mode toggles instead of
 * carrying them out, over a real deck store and streaming engine. The parts struct owns those two
 * and hands the actions object to its caller, keeping a plain pointer through which the test can
 * still reach the records.
 */
#pragma once

#include <memory>
#include <vector>

#include "TempDir.h"
#include "base/MainQueue.h"
#include "base/Settings.h"
#include "control/deck/DeckStore.h"
#include "outputs/StreamingEngine.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "ui/panels/MiniModeActions.h"

namespace qm::test {

// The model's side of mini mode over a real deck store and streaming engine, recording the
// operations it is asked for.
class RecordingMiniActions final : public MiniModeActions {
  public:
    RecordingMiniActions(DeckStore& decks, StreamingEngine& streaming)
        : decks_(decks), streaming_(streaming) {}
    bool isRecording() const override { return recording; }
    StreamingEngine& streaming() override { return streaming_; }
    DeckStore& decks() override { return decks_; }
    TileLook tileLook(const DeckTile& tile) const override {
        return TileLook{tile.label.value_or("Tile"), "Tile", "play.fill", {}, false, true};
    }
    void performDeckTile(const DeckTile& tile) override { fired.push_back(tile); }
    void toggleMiniMode() override { ++toggles; }
    PixelBufferRef programPixelBuffer() const override { return program; }

    // Setting the field directly changes the answer without telling listeners; this also emits,
    // even when the value stays the same.
    void setRecording(bool on) {
        recording = on;
        emit changed();
    }

    bool recording = false;
    std::vector<DeckTile> fired;
    int toggles = 0;
    PixelBufferRef program;

  private:
    DeckStore& decks_;
    StreamingEngine& streaming_;
};

// A real deck store and streaming engine for the mini panel.
struct MiniModeParts {
    MiniModeParts(Settings& settings, MainQueue& queue)
        : decks(settings, dir / "decks.json"), streaming(keychain, queue, [] { return nullptr; }) {}
    std::unique_ptr<RecordingMiniActions> makeActions() {
        auto made = std::make_unique<RecordingMiniActions>(decks, streaming);
        // Does not own the object: it is valid while the caller keeps it alive, and a second call
        // redirects it to the newer one.
        actions = made.get();
        return made;
    }
    // The directory and the keychain are used to build the members after them, so this order
    // matters.
    TempDir dir;
    DeckStore decks;
    InMemoryKeychain keychain;
    StreamingEngine streaming;
    RecordingMiniActions* actions = nullptr;
};

}  // namespace qm::test
