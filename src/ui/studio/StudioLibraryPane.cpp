/*
 * Builds the library column and joins it to the model in a one-way loop. The controls just write
 * the search, the filter or the compact flag; the change signals of the studio, its stores and the
 * settings then lead to rebuild, which computes the rows afresh and hands them to the list. The
 * list decides which widgets survive, so a rebuild can follow any signal without tracking what
 * changed. items_ is shared with the list through its delegate and carries the compact flag.
 */
#include "ui/studio/StudioLibraryPane.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/AppModel.h"
#include "app/CueController.h"
#include "app/MediaStudioModel.h"
#include "media/FireGraphicStore.h"
#include "sources/OverlayStore.h"
#include "switcher/TransitionStore.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/ViewSettings.h"
#include "ui/studio/StudioAddSourceMenu.h"
#include "ui/studio/StudioLibraryList.h"

namespace qm {

StudioLibraryPane::StudioLibraryPane(MediaStudioModel& studio, ViewSettings& settings,
                                     const CompositorEngine& engine, const HostClock& clock,
                                     QWidget* parent)
    : QWidget(parent),
      studio_(studio),
      settings_(settings),
      items_{studio, engine, clock, settings.flag(ViewFlag::studioCompactList)} {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // The text and the filter are taken from the state before the signals are connected, so
    // building the pane writes nothing back to the model.
    search_ = new QLineEdit(studio_.state().search);
    search_->setPlaceholderText(QStringLiteral("Search library…"));
    search_->setClearButtonEnabled(true);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(10, 8, 10, 0);
    searchRow->addWidget(search_);
    column->addLayout(searchRow);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(10, 0, 10, 0);
    toolbar->setSpacing(6);
    filter_ = new QComboBox;
    // Together with the size policy this lets the picker become narrower than its longest label,
    // so a slim column does not push the buttons out.
    filter_->setMinimumWidth(1);
    filter_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    for (const LibFilterOption& option : kLibraryFilterOptions) {
        filter_->addItem(QString::fromUtf8(option.label));
        if (option.filter == studio_.state().libFilter)
            filter_->setCurrentIndex(filter_->count() - 1);
    }
    toolbar->addWidget(filter_, 1);
    add_ = new QToolButton;
    add_->setAutoRaise(true);
    add_->setIcon(symbolIcon("plus"));
    add_->setFixedWidth(kAddButtonWidth);
    add_->setToolTip(
        QStringLiteral("Add to the library — new sources land on the stage, ready to prep"));
    add_->setPopupMode(QToolButton::InstantPopup);
    add_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    menu_ = new StudioAddSourceMenu(studio_, add_);
    add_->setMenu(menu_);
    toolbar->addWidget(add_);
    toggle_ = new QToolButton;
    toggle_->setAutoRaise(true);
    toolbar->addWidget(toggle_);
    column->addLayout(toolbar);

    // The delegate points at items_, a member of this pane, so later changes to items_.compact
    // reach the list.
    list_ = new StudioLibraryList(items_.delegate());
    column->addWidget(list_, 1);
    showToggle();

    MediaStudioModel* target = &studio_;
    connect(search_, &QLineEdit::textChanged, this,
            [target](const QString& text) { target->setSearch(text); });
    // The picker was filled in the order of kLibraryFilterOptions, so its index is also the index
    // into that table; sorting or inserting entries in one alone would choose wrong filters. The
    // activated signal comes from a user's choice, not from setCurrentIndex.
    connect(filter_, &QComboBox::activated, this, [target](int index) {
        target->setLibFilter(kLibraryFilterOptions[static_cast<std::size_t>(index)].filter);
    });
    // Flips the stored flag and leaves the display alone; the settings' changed signal brings the
    // rebuild that updates icon and rows.
    connect(toggle_, &QToolButton::clicked, this, [this] {
        settings_.setFlag(ViewFlag::studioCompactList,
                          !settings_.flag(ViewFlag::studioCompactList));
    });

    AppModel& model = studio_.model();
    // Several of these signals can come from one action, so they share a single refresh instead of
    // each calling rebuild.
    auto* refresh = new CoalescedRefresh(this, [this] { rebuild(); });
    refresh->watch(&model.library(), &SourceLibrary::sourcesChanged);
    refresh->watch(&model.library(), &SourceLibrary::mediaNamesChanged);
    refresh->watch(&model.fireStore(), &FireGraphicStore::graphicsChanged);
    refresh->watch(&model.transitionStore(), &TransitionStore::transitionsChanged);
    refresh->watch(&model.overlayStore(), &OverlayStore::overlaysChanged);
    refresh->watch(&model.cues(), &CueController::fireStateChanged);
    refresh->watch(&studio_, &MediaStudioModel::stateChanged);
    refresh->watch(&settings_, &ViewSettings::changed);
    // The first fill is made directly, as no signal has come yet.
    rebuild();
}

// Icon and tip describe the form a click leads to, not the present one: the compact list shows the
// grid symbol.
void StudioLibraryPane::showToggle() {
    const bool compact = settings_.flag(ViewFlag::studioCompactList);
    toggle_->setIcon(symbolIcon(compact ? "square.grid.2x2" : "list.bullet"));
    toggle_->setToolTip(
        compact
            ? QStringLiteral("Large thumbnails")
            : QStringLiteral("Compact list — tiny thumbnail + name (better for big libraries)"));
}

void StudioLibraryPane::rebuild() {
    const bool compact = settings_.flag(ViewFlag::studioCompactList);
    // Must be set before setRows, which asks the delegate for heights and looks during the call.
    // Source looks begin with the form, so switching it remakes their widgets, while headers,
    // transitions and overlays keep theirs.
    items_.compact = compact;
    showToggle();
    list_->setRows(libraryRows(studio_.model(), studio_.state()), compact ? 3 : 8);
}

}  // namespace qm
