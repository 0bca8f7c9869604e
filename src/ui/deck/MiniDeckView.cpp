/*
 * Shows the active deck as a small grid, or a hint when there is nothing to show. The look pass
 * calls refresh, which reloads the whole deck if it changed and otherwise only renews the tiles'
 * looks.
 */
#include "ui/deck/MiniDeckView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/TileLooks.h"
#include "control/deck/DeckStore.h"
#include "ui/deck/DeckGridView.h"
#include "ui/deck/DeckLookPass.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

// The grid, its look callback and the pass all read services_, so it must stay declared before
// them.
MiniDeckView::MiniDeckView(DeckServices services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      grid_(new DeckGridView(
          services_, DeckGridMetrics{kUnit, kGap},
          [this](const DeckTile& tile) { return tileLook(services_.deck, tile); }, true)),
      hint_(new QLabel(QStringLiteral("Add tiles to your deck — they show up here."))),
      pass_(new DeckLookPass(services_.deck, this,
                             [this](bool deckChanged) { refresh(deckChanged); })) {
    setObjectName(QStringLiteral("MiniDeckView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    grid_->setObjectName(QStringLiteral("deckGrid"));
    grid_->setFixedWidth(kWidth);
    hint_->setObjectName(QStringLiteral("deckHint"));
    hint_->setFont(textFont(TextStyle::caption));
    hint_->setWordWrap(true);
    setForeground(*hint_, Foreground::secondary);
    column->addWidget(grid_);
    column->addWidget(hint_);
    // Runs last: refresh shows the grid or the hint, and a label shown before the layout gave it a
    // parent would open as a window of its own.
    pass_->runNow();
}

void MiniDeckView::refresh(bool deckChanged) {
    const Deck* deck = services_.decks.activeDeck();
    if (deckChanged) {
        grid_->setDeck(deck ? *deck : Deck{});
    } else {
        grid_->refreshLooks();
    }
    // No active deck and a deck without tiles are treated alike.
    const bool empty = !deck || deck->tiles.empty();
    grid_->setVisible(!empty);
    hint_->setVisible(empty);
}

}  // namespace qm
