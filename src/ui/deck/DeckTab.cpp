/*
 * Builds the deck page and keeps it in step with the deck store. Changes to the shows go to the
 * store from the menu actions and the rename dialog, and the page is redrawn by the look pass,
 * which calls refresh with a flag saying whether the deck itself changed. Edit mode runs the other
 * way: setEditing is the one place that writes it, and the edit switch, the "Add tile" button and
 * the grid are set from there. The palette sheet and the rename dialog delete themselves on
 * closing, so they are held by guarded pointers that double as "already open" flags.
 */
#include "ui/deck/DeckTab.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/TileLooks.h"
#include "control/deck/DeckStore.h"
#include "ui/deck/DeckGridView.h"
#include "ui/deck/DeckLookPass.h"
#include "ui/deck/DeckPaletteSheet.h"
#include "ui/kit/DialogButtons.h"
#include "ui/kit/EmptyStateView.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"

namespace qm {

namespace {

constexpr const char* kPickerTip =
    "Shows: each deck carries its own tiles AND its own 16:9 + 9:16 scene libraries — switching "
    "here swaps the whole show";

}  // namespace

// The parameter is moved into services_ first, so the later initialisers read the member and not
// the emptied argument. pass_ comes last because its callback runs refresh, which uses the picker,
// the menu, the grid and the empty state.
DeckTab::DeckTab(DeckServices services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      picker_(new QToolButton),
      menu_(new QMenu(this)),
      addTile_(new QPushButton(symbolIcon("plus.circle.fill"), QStringLiteral("Add tile"))),
      edit_(new QToolButton),
      grid_(new DeckGridView(
          services_, DeckGridMetrics{kUnit, kGap},
          [this](const DeckTile& tile) { return tileLook(services_.deck, tile); })),
      empty_(new EmptyStateView(
          "square.grid.3x3.topleft.filled", QStringLiteral("This deck is empty."),
          QStringLiteral("Click Edit, then Add tile to build shortcuts for this show. Drag tiles "
                         "anywhere on the grid; use each tile's ⚙ for size, color, icon, and "
                         "hotkey."))),
      pass_(new DeckLookPass(services_.deck, this,
                             [this](bool deckChanged) { refresh(deckChanged); })) {
    setObjectName(QStringLiteral("DeckTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    picker_->setObjectName(QStringLiteral("DeckShowPicker"));
    picker_->setPopupMode(QToolButton::InstantPopup);
    picker_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    picker_->setAutoRaise(true);
    picker_->setIcon(symbolIcon("square.grid.3x3.topleft.filled"));
    picker_->setFont(Font::sectionTitle());
    picker_->setToolTip(QString::fromUtf8(kPickerTip));
    picker_->setMenu(menu_);
    header->addWidget(picker_);
    header->addStretch(1);
    addTile_->setObjectName(QStringLiteral("DeckAddTile"));
    header->addWidget(addTile_);
    edit_->setObjectName(QStringLiteral("DeckEditSwitch"));
    edit_->setCheckable(true);
    edit_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->addWidget(edit_);
    column->addLayout(header);
    column->addWidget(grid_);
    column->addWidget(empty_);

    connect(menu_, &QMenu::aboutToShow, this, &DeckTab::fillShowMenu);
    connect(edit_, &QToolButton::toggled, this, &DeckTab::setEditing);
    connect(addTile_, &QPushButton::clicked, this, &DeckTab::openPalette);
    // Fills the picker, the grid and the menu at once instead of waiting for the event loop. The
    // setEditing call after it is needed although editing_ is already false, since it gives the
    // switch its first text and icon and hides "Add tile".
    pass_->runNow();
    setEditing(false);
}

void DeckTab::refreshNow() { pass_->runNow(); }

// Takes the full path through setDeck only when the deck changed; otherwise the grid keeps its
// tiles and updates their looks. An active deck with tiles shows the grid and one without shows
// the empty state, while with no active deck both are hidden.
void DeckTab::refresh(bool deckChanged) {
    const Deck* deck = services_.decks.activeDeck();
    picker_->setText(deck ? menuText(QString::fromStdString(deck->name)) : QStringLiteral("Deck"));
    if (deckChanged) {
        grid_->setDeck(deck ? *deck : Deck{});
    } else {
        grid_->refreshLooks();
    }
    grid_->setVisible(deck && !deck->tiles.empty());
    empty_->setVisible(deck && deck->tiles.empty());
    fillShowMenu();
}

// Rebuilds the menu from the store, both on each refresh and just before it opens, so the names
// and the check mark are current. Clearing deletes the actions the menu owns, and their
// connections go with them.
void DeckTab::fillShowMenu() {
    menu_->clear();
    DeckStore& store = services_.decks;
    const Deck* active = store.activeDeck();
    for (const auto& deck : store.decks()) {
        QAction* item = menu_->addAction(menuText(QString::fromStdString(deck.name)));
        if (active && deck.id == active->id) item->setIcon(symbolIcon("checkmark"));
        // The id is captured by value, because the deck reference belongs to this loop and the
        // list may have changed by the time the item is chosen.
        connect(item, &QAction::triggered, this,
                [this, id = deck.id] { services_.decks.setActiveDeckID(id); });
    }
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("New show…")), &QAction::triggered, this, [this] {
        DeckStore& decks = services_.decks;
        // The name is taken from the count at the click: with two shows in the store, the new one
        // is called "Show 3".
        decks.addDeck("Show " + std::to_string(decks.decks().size() + 1));
    });
    if (!active) return;
    const QString name = menuText(QString::fromStdString(active->name));
    connect(menu_->addAction(QStringLiteral("Rename “%1”…").arg(name)), &QAction::triggered, this,
            &DeckTab::beginRename);
    // Deleting is offered only from two shows up, so this menu can't remove the last one.
    if (store.decks().size() >= 2) {
        connect(menu_->addAction(QStringLiteral("Delete “%1”").arg(name)), &QAction::triggered,
                this, [this, id = active->id] { services_.decks.deleteDeck(id); });
    }
}

// Has no early return for an unchanged value, which the constructor relies on. It may be called by
// the switch or from code, and both ways leave the switch, the button and the grid agreeing.
void DeckTab::setEditing(bool editing) {
    editing_ = editing;
    {
        // setChecked would emit toggled, which is connected to this method, and so run it a second
        // time from inside itself.
        const QSignalBlocker blocker(edit_);
        edit_->setChecked(editing);
    }
    edit_->setText(editing ? QStringLiteral("Done") : QStringLiteral("Edit"));
    edit_->setIcon(
        symbolIcon(editing ? "checkmark.circle.fill" : "slider.horizontal.2.square.on.square"));
    addTile_->setVisible(editing);
    grid_->setEditing(editing);
}

// Receives the presses that the child widgets leave unhandled, which is how a click beside the
// tiles ends edit mode. Accepting the event keeps it from travelling on to the parent widget.
void DeckTab::mousePressEvent(QMouseEvent* event) {
    if (editing_) setEditing(false);
    event->accept();
}

void DeckTab::hideEvent(QHideEvent* event) {
    setEditing(false);
    QWidget::hideEvent(event);
}

// The sheet is parented to the window, so it is modal to the whole window and not to this page.
// While it lives, further calls do nothing; closing deletes it, which clears palette_ and allows
// the next one.
void DeckTab::openPalette() {
    if (palette_) return;
    palette_ = new DeckPaletteSheet(services_, window());
    palette_->setAttribute(Qt::WA_DeleteOnClose);
    palette_->open();
}

void DeckTab::beginRename() {
    const Deck* active = services_.decks.activeDeck();
    if (!active || rename_) return;
    rename_ = new QDialog(window());
    rename_->setObjectName(QStringLiteral("DeckRenameDialog"));
    rename_->setWindowTitle(QStringLiteral("Rename deck"));
    rename_->setWindowModality(Qt::WindowModal);
    rename_->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(rename_);
    auto* title = new QLabel(QStringLiteral("Rename deck"));
    title->setFont(Font::sectionTitle());
    column->addWidget(title);
    renameField_ = new QLineEdit(QString::fromStdString(active->name));
    renameField_->setPlaceholderText(QStringLiteral("Name"));
    renameField_->setAccessibleName(QStringLiteral("Name"));
    column->addWidget(renameField_);
    QPushButton* confirm = addCancelAndConfirm(*column, *rename_, QStringLiteral("Rename"));
    // The active deck is looked up again at the press, as the pointer from the opening may no
    // longer be valid. With no active deck nothing is renamed, but the dialog still closes.
    connect(confirm, &QPushButton::clicked, rename_, [this] {
        DeckStore& store = services_.decks;
        if (const Deck* deck = store.activeDeck())
            store.renameDeck(deck->id, renameField_->text().toStdString());
        rename_->accept();
    });
    rename_->open();
}

}  // namespace qm
