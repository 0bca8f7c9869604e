/*
 * Shows a layer's filter stack as rows and turns each click into a call on the switcher; the
 * widgets never change the stack themselves. The result comes back through the form's refresh,
 * which compares the id, kind and enabled state of the filters with what is on screen and rebuilds
 * the rows only when these differ. A single popup holds the parameter editor. Hiding that popup is
 * what clears the section's record of it, so opening, replacing and dismissing an editor all pass
 * through the same callback.
 */
#include "ui/inspector/EffectsSection.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "switcher/SwitcherEngine.h"
#include "ui/inspector/LayerForm.h"
#include "ui/inspector/SectionPanel.h"
#include "ui/inspector/VideoFilterEditor.h"
#include "ui/kit/LayoutItems.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QToolButton* iconButton(const char* symbol, const QColor& tint) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(symbol, tint));
    return button;
}

// The filter editor's popup; closing it, by any means, tells the section.
class FilterPopover : public QWidget {
  public:
    explicit FilterPopover(QWidget* parent) : QWidget(parent, Qt::Popup) {
        setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // A fixed-size constraint makes the popup follow the editor's size hint, also when the
        // editor changes size while shown.
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }
    std::function<void()> onClosed;

  protected:
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        // `onClosed` is emptied before it is called, so a further hide event finds nothing to run
        // and the section is told at most once.
        if (auto closed = std::exchange(onClosed, nullptr)) closed();
    }
};

}  // namespace

// The actions copy the two ids and the enabled state, so `entry` need not outlive this call. The
// switcher is held by reference and has to outlive the menu.
QMenu* filterRowMenu(SwitcherEngine& switcher, const Uuid& layerID, const VideoFilterConfig& entry,
                     QWidget* parent) {
    auto* menu = new QMenu(parent);
    const Uuid filterID = entry.id;
    const bool enabled = entry.enabled;
    // The action sends the opposite of the state the menu was built with: for a filter that was
    // enabled it sends false, even if the filter has been switched meanwhile.
    menu->addAction(enabled ? QStringLiteral("Bypass") : QStringLiteral("Enable"), menu,
                    [&switcher, filterID, layerID, enabled] {
                        switcher.setVideoFilterEnabled(!enabled, filterID, layerID);
                    });
    menu->addAction(QStringLiteral("Remove"), menu, [&switcher, filterID, layerID] {
        switcher.removeVideoFilter(filterID, layerID);
    });
    return menu;
}

EffectsSection::EffectsSection(LayerForm& form, QWidget* parent)
    : QWidget(parent),
      switcher_(form.binding().switcher()),
      layerID_(form.binding().layerID()),
      rowList_(new QVBoxLayout) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    rowList_->setContentsMargins(0, 0, 0, 0);
    rowList_->setSpacing(2);
    column->addLayout(rowList_);

    auto* controls = new QHBoxLayout;
    add_ = new QToolButton;
    add_->setText(QStringLiteral("Add effect"));
    add_->setIcon(symbolIcon("plus"));
    add_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add_->setPopupMode(QToolButton::InstantPopup);
    auto* kinds = new QMenu(add_);
    for (VideoFilterKind kind : allVideoFilterKinds()) {
        // Each action carries its own copy of `kind`, because the loop variable is gone by the
        // time the operator picks one.
        kinds->addAction(symbolIcon(symbol(kind)), menuText(text(displayName(kind))), this,
                         [this, kind] { switcher_.addVideoFilter(kind, layerID_); });
    }
    add_->setMenu(kinds);
    looks_ = new QToolButton;
    looks_->setText(QStringLiteral("Looks…"));
    looks_->setIcon(symbolIcon("wand.and.stars"));
    looks_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(looks_, &QToolButton::clicked, this, &EffectsSection::looksRequested);
    clear_ = iconButton("trash", foregroundColor(Foreground::secondary));
    clear_->setToolTip(QStringLiteral("Clear all effects"));
    // Clearing writes an empty stack in one call instead of removing the filters one by one.
    connect(clear_, &QToolButton::clicked, this,
            [this] { switcher_.setVideoFilters({}, layerID_); });
    controls->addWidget(add_);
    controls->addWidget(looks_);
    controls->addWidget(clear_);
    controls->addStretch(1);
    column->addLayout(controls);
    hint_ =
        note(QStringLiteral("Stack colour grades, B&W, blur and more on this layer. Drag "
                            "effects below in stack order; toggle each on/off."));
    column->addWidget(hint_);
    // Registered last because `refresh` uses `clear_` and `hint_`, which must have been created by
    // the time it first runs.
    form.onRefresh([this](const LayerState& layer) { refresh(layer); });
}

// The popup is a child of this widget, so the base destructor would delete it only after this
// class's members were gone. It is deleted here instead, with its callback emptied first so that
// going away cannot call back into a half-destroyed section.
EffectsSection::~EffectsSection() {
    if (popover_) {
        static_cast<FilterPopover*>(popover_.data())->onClosed = nullptr;
        delete popover_;
    }
}

// Keys are compared position by position, so adding, removing, reordering or toggling a filter
// rebuilds the rows. Going from (A on, B on) to (A off, B on) changes one key and rebuilds; moving
// a parameter slider changes none, so the buttons, and the popup's anchor, stay in place.
void EffectsSection::refresh(const LayerState& layer) {
    const auto& filters = layer.videoFilters;
    std::vector<RowKey> keys;
    keys.reserve(filters.size());
    for (const auto& f : filters) keys.emplace_back(f.id, f.kind, f.enabled);
    if (keys != shown_) {
        shown_ = std::move(keys);
        rebuildRows(filters);
    }
    clear_->setVisible(!filters.empty());
    hint_->setVisible(filters.empty());
    // Outside the comparison above, because the keys do not contain parameter values and an open
    // editor still has to follow them.
    if (editor_) editor_->refresh();
}

void EffectsSection::rebuildRows(const std::vector<VideoFilterConfig>& filters) {
    // A row's own button may have started this refresh.
    deleteLayoutItemsLater(*rowList_);
    // These entries point at buttons of the discarded rows, so they go before `makeRow` appends
    // the new ones in stack order.
    rows_.clear();
    for (const VideoFilterConfig& entry : filters) rowList_->addWidget(makeRow(entry));
}

QWidget* EffectsSection::makeRow(const VideoFilterConfig& entry) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    const Uuid filterID = entry.id;
    const bool enabled = entry.enabled;
    auto* onOff = enabled ? iconButton("checkmark.circle.fill", themeColor(ThemeColor::green))
                          : iconButton("circle", foregroundColor(Foreground::secondary));
    // The button asks for the opposite of the state it was drawn with. That stays right because a
    // change of `enabled` alters the row's key and replaces the button.
    connect(onOff, &QToolButton::clicked, this, [this, filterID, enabled] {
        switcher_.setVideoFilterEnabled(!enabled, filterID, layerID_);
    });
    auto* kindIcon = new QLabel;
    // Drawn at this widget's device pixel ratio so that the icon stays sharp on high-density
    // screens.
    kindIcon->setPixmap(symbolPixmap(symbol(entry.kind), 14, foregroundColor(Foreground::secondary),
                                     devicePixelRatioF()));
    auto* name = makePlainLabel(text(displayName(entry.kind)));
    name->setFont(textFont(TextStyle::callout));
    line->addWidget(onOff);
    line->addWidget(kindIcon);
    line->addWidget(name, 1);
    QToolButton* edit = nullptr;
    if (!params(entry.kind).empty()) {
        edit = iconButton("slider.horizontal.3", foregroundColor(Foreground::secondary));
        connect(edit, &QToolButton::clicked, this, [this, filterID] { openEditor(filterID); });
        line->addWidget(edit);
    }
    auto* remove = iconButton("minus.circle", foregroundColor(Foreground::secondary));
    connect(remove, &QToolButton::clicked, this,
            [this, filterID] { switcher_.removeVideoFilter(filterID, layerID_); });
    line->addWidget(remove);
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    // `entry` is captured by value: the stack it came from may have been replaced long before the
    // row is right-clicked.
    connect(row, &QWidget::customContextMenuRequested, this, [this, row, entry](const QPoint& at) {
        QMenu* menu = filterRowMenu(switcher_, layerID_, entry, row);
        // The menu is a child of the row, so without this each right click would leave another
        // menu behind until the row itself went. `popup` returns at once, which is why the menu
        // cannot be a local object.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(row->mapToGlobal(at));
    });
    rows_.push_back({filterID, onOff, edit, remove});
    return row;
}

void EffectsSection::openEditor(const Uuid& filterID) {
    // Must come before the new popup is recorded: closing hides the old one, which runs
    // `popoverClosed` and would otherwise wipe the new pointers and id.
    if (popover_) popover_->close();
    // The section itself is the anchor when no row has this id or the row has no edit button; the
    // editor opens all the same.
    QWidget* anchor = this;
    for (const Row& row : rows_)
        if (row.filterID == filterID && row.edit) anchor = row.edit;
    auto* popover = new FilterPopover(this);
    editor_ = new VideoFilterEditor(switcher_, layerID_, filterID);
    popover->layout()->addWidget(editor_);
    popover->onClosed = [this] { popoverClosed(); };
    popover_ = popover;
    editing_ = filterID;
    // A popup is a window of its own, so its position is in screen coordinates. It goes at the
    // anchor's bottom left corner: for a button 24 high, 24 below its top.
    popover->move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    popover->show();
}

// Only forgets the popup; `WA_DeleteOnClose` deletes it, and the editor goes with it as its child.
// `editor_` is a plain pointer that would not clear itself, so a later `refresh` relies on this
// reset.
void EffectsSection::popoverClosed() {
    editing_.reset();
    editor_ = nullptr;
    popover_ = nullptr;
}

}  // namespace qm
