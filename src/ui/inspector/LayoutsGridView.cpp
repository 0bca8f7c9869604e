/*
 * Keeps a grid page and a list page filled from one copy of the config and shows the page its mode
 * names. setConfig is the way in: it stores the config, updates both pages, switches between them
 * and reads the thumbnails. Cells are found again by layout id, so an update reuses widgets, while
 * the list rebuilds its rows when the order differs from the one last shown. A timer polls the
 * engine for buffers and reports the size of the largest cell in view.
 */
#include "ui/inspector/LayoutsGridView.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "render/CompositorEngine.h"
#include "ui/inspector/LayoutCell.h"
#include "ui/inspector/LayoutThumbnail.h"
#include "ui/inspector/LayoutsMenu.h"
#include "ui/kit/AdaptiveGrid.h"

namespace qm {

namespace {

constexpr int kRowInset = 2;

// Compares ids by position: an added, removed or moved layout gives false, while a renamed one
// still counts as the same order.
bool sameOrder(const std::vector<MixerScene>& layouts, const std::vector<Uuid>& shown) {
    if (layouts.size() != shown.size()) return false;
    for (std::size_t i = 0; i < layouts.size(); ++i)
        if (layouts[i].id != shown[i]) return false;
    return true;
}

}  // namespace

LayoutsGridView::LayoutsGridView(const SceneListConfig& config, MainQueue& mainQueue,
                                 const HostClock& clock, QWidget* parent)
    : SceneListView(parent),
      modes_(new QStackedLayout(this)),
      scroll_(new QScrollArea),
      grid_(new AdaptiveGrid(kMinimumColumnWidth, kSpacing)),
      list_(new QListWidget),
      thumbnails_(mainQueue, clock) {
    auto* gridPage = new QWidget;
    auto* gridColumn = new QVBoxLayout(gridPage);
    gridColumn->setContentsMargins(10, 0, 10, 8);
    gridColumn->addWidget(grid_);
    gridColumn->addStretch(1);
    scroll_->setWidget(gridPage);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    modes_->addWidget(scroll_);

    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setSpacing(0);
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet(
        QStringLiteral("QListWidget { background: transparent; } QListWidget::item, "
                       "QListWidget::item:selected { background: transparent; }"));
    connect(list_, &QListWidget::itemSelectionChanged, this,
            &LayoutsGridView::listSelectionChanged);
    connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                rowsMoved(start, row);
            });
    modes_->addWidget(list_);

    setConfig(config);
    thumbnails_.start(kThumbnailInterval, [this] { refreshThumbnails(); });
}

LayoutsGridView::~LayoutsGridView() {
    // The closures of the timer and of the rename dialog hold this view, so both end here, before
    // the members go; the QWidget destructor would delete the dialog too late for that.
    thumbnails_.stop();
    if (renameDialog_) delete renameDialog_;
}

// The pointer leads into config_ and lasts until the next setConfig. Null means the layout is not
// in the config.
const MixerScene* LayoutsGridView::find(const Uuid& id) const {
    for (const auto& layout : config_.layouts)
        if (layout.id == id) return &layout;
    return nullptr;
}

LayoutCell* LayoutsGridView::cell(const Uuid& id) const {
    const auto& cells = config_.mode == LayoutsViewMode::grid ? cells_ : rows_;
    const auto found = cells.find(id);
    return found == cells.end() ? nullptr : found->second;
}

// The closures hold the id and not the layout, because a cell outlives configs: a click after a
// rename passes on the layout as it is now.
LayoutCell* LayoutsGridView::makeCell(const Uuid& id, bool row) {
    auto* cell = new LayoutCell(row ? LayoutCell::Shape::listRow : LayoutCell::Shape::gridCell);
    connect(cell, &LayoutCell::clicked, this, [this, id] {
        if (const MixerScene* layout = find(id); layout && config_.onLoad) config_.onLoad(*layout);
    });
    connect(cell, &LayoutCell::renameRequested, this, [this, id] { startRename(id); });
    connect(cell, &LayoutCell::deleteRequested, this, [this, id] {
        if (config_.onDelete) config_.onDelete(id);
    });
    connect(cell, &LayoutCell::menuRequested, this, [this, id](const QPoint& at) {
        std::unique_ptr<QMenu> menu = menuFor(id);
        if (menu) menu->exec(at);
    });
    return cell;
}

void LayoutsGridView::setConfig(const SceneListConfig& config) {
    // Both maps are empty on the constructor's call, which then counts as a switch even if the new
    // mode equals the default one.
    const bool modeChanged = config.mode != config_.mode || (cells_.empty() && rows_.empty());
    config_ = config;
    if (modeChanged && config_.mode == LayoutsViewMode::list) {
        // The list starts without a selection after a switch of mode.
        listSelection_.reset();
    }
    showGrid();
    showList();
    modes_->setCurrentIndex(config_.mode == LayoutsViewMode::grid ? 0 : 1);
    refreshThumbnails();
}

void LayoutsGridView::showGrid() {
    std::vector<QWidget*> ordered;
    std::map<Uuid, LayoutCell*> kept;
    std::vector<Uuid> order;
    for (const auto& layout : config_.layouts) {
        LayoutCell* cell = cells_.count(layout.id) ? cells_[layout.id] : makeCell(layout.id, false);
        cell->show(layout, config_.loadedID == layout.id, false);
        kept[layout.id] = cell;
        ordered.push_back(cell);
        order.push_back(layout.id);
    }
    // The grid is laid out anew only when ids were added, removed or moved; otherwise the cells
    // have just been updated in place.
    const bool reorder = order != gridOrder_;
    cells_ = std::move(kept);
    gridOrder_ = std::move(order);
    if (reorder) grid_->setCells(std::move(ordered));
}

void LayoutsGridView::showList() {
    // Clearing the list and selecting items can both emit itemSelectionChanged; the flag keeps
    // listSelectionChanged from taking that for the operator's choice and loading a layout.
    syncingList_ = true;
    if (!sameOrder(config_.layouts, listOrder_)) {
        // Clearing deletes the items along with the widgets set on them, so the row pointers have
        // to go at the same time.
        list_->clear();
        rows_.clear();
        listOrder_.clear();
        for (const auto& layout : config_.layouts) {
            auto* item = new QListWidgetItem(list_);
            item->setData(Qt::UserRole, QString::fromStdString(layout.id.toString()));
            item->setSizeHint({0, LayoutCell::kRowHeight + 2 * kRowInset});
            auto* holder = new QWidget;
            auto* inset = new QVBoxLayout(holder);
            inset->setContentsMargins(8, kRowInset, 8, kRowInset);
            LayoutCell* row = makeCell(layout.id, true);
            inset->addWidget(row);
            list_->setItemWidget(item, holder);
            rows_[layout.id] = row;
            listOrder_.push_back(layout.id);
        }
    }
    // Item i belongs to layout i here. The selection is kept as an id, so it stays with its layout
    // even when that has moved to another row.
    for (int i = 0; i < list_->count(); ++i) {
        const MixerScene& layout = config_.layouts[static_cast<std::size_t>(i)];
        const bool selected = listSelection_ == layout.id;
        rows_[layout.id]->show(layout, config_.loadedID == layout.id, selected);
        list_->item(i)->setSelected(selected);
    }
    syncingList_ = false;
}

void LayoutsGridView::listSelectionChanged() {
    if (syncingList_) return;
    const auto selected = list_->selectedItems();
    std::optional<Uuid> id;
    if (!selected.isEmpty())
        id = Uuid::parse(selected.front()->data(Qt::UserRole).toString().toStdString());
    // An unchanged selection must not load its layout again.
    if (id == listSelection_) return;
    listSelection_ = id;
    for (const auto& [rowID, row] : rows_)
        row->show(row->layout(), row->loaded(), listSelection_ == rowID);
    if (!id) return;
    if (const MixerScene* layout = find(*id); layout && config_.onLoad) config_.onLoad(*layout);
}

// Qt gives the target as the row to insert before, counted prior to the move: dragging the first
// of three rows to the end arrives as from 0, to 3.
void LayoutsGridView::rowsMoved(int from, int to) {
    if (config_.onMove) config_.onMove({from}, to);
    // The rows follow the order the owner publishes; without an owner's move they go back.
    listOrder_.clear();
    // The rebuild clears the list, so it waits for the event loop until the model has finished the
    // move being reported. Emptying listOrder_ above is what forces it.
    QTimer::singleShot(0, this, [this] { showList(); });
}

std::unique_ptr<QMenu> LayoutsGridView::menuFor(const Uuid& id) {
    const MixerScene* layout = find(id);
    if (!layout) return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    fillLayoutMenu(*menu, *layout, config_, [this, id] { startRename(id); });
    return menu;
}

void LayoutsGridView::startRename(const Uuid& id) {
    const MixerScene* layout = find(id);
    if (!layout) return;
    // One dialog at a time: a second request replaces the first. The QPointer turns null by itself
    // once a closed dialog has been deleted.
    if (renameDialog_) delete renameDialog_;
    auto* dialog = new QDialog(this);
    dialog->setWindowTitle(QStringLiteral("Rename Scene"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(new QLabel(QStringLiteral("Rename Scene")));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Name")));
    auto* field = new QLineEdit(QString::fromStdString(layout->name));
    row->addWidget(field, 1);
    column->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    auto* rename = new QPushButton(QStringLiteral("Rename"));
    rename->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(rename);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(rename, &QPushButton::clicked, dialog, [this, dialog, field, id] {
        // Text and closure are copied out before the dialog closes; a config arriving while the
        // closure runs replaces config_ but not this copy.
        const std::string text = field->text().toStdString();
        const auto onRename = config_.onRename;
        dialog->accept();
        if (onRename) onRename(id, text);
    });
    renameDialog_ = dialog;
    dialog->open();
}

void LayoutsGridView::refreshThumbnails() {
    if (!config_.engine) return;
    const auto& cells = config_.mode == LayoutsViewMode::grid ? cells_ : rows_;
    int longest = 0;
    for (const auto& [id, cell] : cells) {
        // Cells scrolled out of view have an empty visible region and are skipped; they keep the
        // buffer they last got.
        if (!cell->isVisible() || cell->visibleRegion().isEmpty()) continue;
        LayoutThumbnail* thumbnail = cell->thumbnail();
        // The size counts in device pixels: 160 by 90 at a ratio of 1.5 gives 240.
        longest =
            std::max(longest, int(std::ceil(std::max(thumbnail->width(), thumbnail->height()) *
                                            thumbnail->devicePixelRatioF())));
        thumbnail->setBuffer(config_.engine->thumbnail(id));
    }
    // The compositor draws the thumbnails no larger than the cells show them.
    if (watchedEngine_ != config_.engine) {
        watchedEngine_ = config_.engine;
        tileSize_ = config_.engine->watchCanvas(EngineCanvas::thumbnail);
        // With 0 here the check below sends the size to the new engine's watch, even if the former
        // one had the same.
        tileLongSide_ = 0;
    }
    if (longest != tileLongSide_) {
        tileLongSide_ = longest;
        tileSize_->setShownSize(longest, longest);
    }
}

}  // namespace qm
