#pragma once

#include <QApplication>
#include <QDialog>

#include "AppModelFixture.h"
#include "KitApplication.h"
#include "app/TileLooks.h"
#include "control/deck/DeckStore.h"
#include "ui/deck/StudioDeckServices.h"

namespace qm::test {

// What the deck views act on, taken from a whole model.
inline DeckStudio deckStudioOf(AppModel& model) {
    return {model.deck(),      model.deckStore(),    model.audioMixer(), model.cues(),
            model.fireStore(), model.overlayStore(), model.hotkeys(),    model.engineHandle()};
}

// A whole model on manual clocks with its deck views' services; the cue editor slot records
// what it was asked for.
class DeckFixture {
  public:
    DeckFixture() {
        kitApplication();
        f.build();
    }
    ~DeckFixture() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w)) delete w;
    }

    AppModel& model() { return *f.model; }
    DeckStore& decks() { return f.model->deckStore(); }
    DeckServices services() {
        return studioDeckServices(deckStudioOf(*f.model), f.queue, f.clock,
                                  [this](FireGraphicStore&, OverlayStore&, const FireGraphic& cue,
                                         std::function<void()> close) -> QWidget* {
                                      cueEditorsAskedFor.push_back(cue.id);
                                      closeCueEditor = std::move(close);
                                      return new QWidget;
                                  });
    }
    const Deck& active() { return *decks().activeDeck(); }
    // Adds a tile to the active show and returns its record.
    DeckTile addTile(const DeckAction& action, std::function<void(DeckTile&)> change = {}) {
        decks().addTile(action);
        DeckTile tile = active().tiles.back();
        if (change) {
            change(tile);
            decks().updateTile(tile);
        }
        return tile;
    }
    // Runs queued Qt work (the coalesced look passes) and the manual queue's due work.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            f.queue.runDue();
        }
    }

    AppModelFixture f;
    std::vector<Uuid> cueEditorsAskedFor;
    std::function<void()> closeCueEditor;
};

template <class T>
T* openDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<T*>(w); dialog && dialog->isVisible()) return dialog;
    return nullptr;
}

}  // namespace qm::test
