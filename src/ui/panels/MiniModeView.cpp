/*
 * Stacks two status lights with a back button, a Program monitor and a deck area, and keeps the
 * lights and deck in step with the model. Three change signals lead to refresh(), which reads the
 * state afresh instead of tracking what changed. The deck area holds either a widget supplied by
 * the caller, which is left alone, or a plain grid rebuilt on each refresh. A tile click goes to
 * the actions object, whose resulting signal may bring control back to refresh().
 */
#include "ui/panels/MiniModeView.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "control/deck/DeckStore.h"
#include "outputs/StreamingEngine.h"
#include "ui/kit/LayoutItems.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/panels/MiniDeckGrid.h"
#include "ui/panels/MiniModeActions.h"
#include "ui/panels/MiniMonitorView.h"
#include "ui/panels/StatusLight.h"

namespace qm {

MiniModeView::MiniModeView(MiniModeActions& actions, const HostClock& clock, QWidget* deckView,
                           QWidget* parent)
    : QWidget(parent),
      actions_(actions),
      rec_(new StatusLight("REC", themeColor(ThemeColor::red))),
      live_(new StatusLight("LIVE", themeColor(ThemeColor::purple))),
      monitor_(new MiniMonitorView([actions = &actions_] { return actions->programPixelBuffer(); },
                                   clock)),
      deckSlot_(new QWidget),
      deckView_(deckView) {
    rec_->setObjectName("rec");
    live_->setObjectName("live");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);

    auto* status = new QHBoxLayout;
    status->setSpacing(8);
    status->addWidget(rec_);
    status->addWidget(live_);
    status->addStretch();
    auto* back = new QToolButton;
    back->setObjectName("back");
    back->setAutoRaise(true);
    back->setFocusPolicy(Qt::NoFocus);
    back->setIcon(symbolIcon("arrow.up.left.and.arrow.down.right"));
    back->setToolTip("Back to the full app (⌃⌥⌘M)");
    connect(back, &QToolButton::clicked, this, [this] { actions_.toggleMiniMode(); });
    status->addWidget(back);
    layout->addLayout(status);

    monitor_->setObjectName("monitor");
    layout->addWidget(monitor_);
    // Constructing the layout with the slot as parent installs it, which is why it is fetched
    // through layout() from here on.
    new QVBoxLayout(deckSlot_);
    deckSlot_->layout()->setContentsMargins(0, 0, 0, 0);
    if (deckView_) deckSlot_->layout()->addWidget(deckView_);
    layout->addWidget(deckSlot_);
    // Takes up spare height, so the contents stay at the top when the panel is taller than they
    // need.
    layout->addStretch();

    connect(&actions_, &MiniModeActions::changed, this, &MiniModeView::refresh);
    connect(&actions_.decks(), &DeckStore::changed, this, &MiniModeView::refresh);
    connect(&actions_.streaming(), &StreamingEngine::statesChanged, this, &MiniModeView::refresh);
    // The signals report only later changes, so the first state is read here, once the deck slot
    // has its layout.
    refresh();
}

void MiniModeView::refresh() {
    rec_->setOn(actions_.isRecording());
    // One live stream is enough to turn the light on.
    live_->setOn(actions_.streaming().liveCount() > 0);
    rebuildDeck();
}

// Tile looks follow Program, streams and channels, so the grid is made again on every change.
void MiniModeView::rebuildDeck() {
    // A supplied deck view sits in the same slot, so going on would delete it.
    if (deckView_) return;
    auto* layout = deckSlot_->layout();
    // Deferred: a tile's own click may be what announced the change.
    deleteLayoutItemsLater(*layout);
    // Used only within this call, since the grid copies the tiles it needs. No active deck and a
    // deck without tiles both show the hint.
    const Deck* deck = actions_.decks().activeDeck();
    if (!deck || deck->tiles.empty()) {
        auto* hint = new QLabel("Add tiles to your deck — they show up here.");
        hint->setObjectName("deckHint");
        hint->setFont(textFont(TextStyle::caption));
        hint->setWordWrap(true);
        setForeground(*hint, Foreground::secondary);
        layout->addWidget(hint);
        return;
    }
    auto* grid = new MiniDeckGrid(
        *deck, false, kTileUnit, kTileGap,
        [actions = &actions_](const DeckTile& tile) { return actions->tileLook(tile); },
        kDeckWidth);
    grid->setObjectName("deckGrid");
    // Assigned after construction, which works because the grid reads onTap only when a tile is
    // clicked.
    grid->onTap = [this](const DeckTile& tile) { actions_.performDeckTile(tile); };
    layout->addWidget(grid);
}

}  // namespace qm
