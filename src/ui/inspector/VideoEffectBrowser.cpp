/*
 * Each tile's apply action writes a look into the switcher, while saving, renaming and removing go
 * to the store; what the sheet then shows comes back through change signals that end in one
 * coalesced refresh(). A thumbnail travels from a tile's firstShown to requestThumbnail, across
 * the serial queue, and back through the main queue to thumbnailArrived. images_, requested_ and
 * waiting_ carry that path between calls and are used on the main side only, since the queued job
 * works on its own captured copies. The frame must be frozen before tiles ask for images, and the
 * destructor must stop the queue before the members go.
 */
#include "ui/inspector/VideoEffectBrowser.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>

#include "base/MainQueue.h"
#include "base/SerialQueue.h"
#include "render/VideoEffectPresetStore.h"
#include "switcher/SwitcherEngine.h"
#include "ui/inspector/LookTile.h"
#include "ui/kit/AdaptiveGrid.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/SegmentedPicker.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

constexpr int kTileMinimumWidth = 130;
constexpr int kGridSpacing = 12;

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

}  // namespace

VideoEffectBrowser::VideoEffectBrowser(SwitcherEngine& switcher, VideoEffectPresetStore& store,
                                       LookRendering rendering, MainQueue& mainQueue, Uuid layerID,
                                       QWidget* parent)
    : QDialog(parent),
      switcher_(switcher),
      store_(store),
      rendering_(std::move(rendering)),
      mainQueue_(mainQueue),
      layerID_(layerID),
      thumbnails_(std::make_unique<SerialQueue>("Quillmarrow.Looks.thumbnails")),
      closing_(std::make_shared<std::atomic<bool>>(false)),
      tabs_(new SegmentedPicker({QStringLiteral("Built-in"), QStringLiteral("My Presets")})),
      pages_(new QStackedWidget),
      done_(new QPushButton(QStringLiteral("Done"))) {
    setWindowTitle(QStringLiteral("Looks"));
    setWindowModality(Qt::WindowModal);
    // With 16 px side margins here and 4 px in gridArea, the grid gets 480 − 32 − 8 = 440 px less
    // the scroll bar. A bar of up to 26 px leaves at least 414 px, and (414 + 12) / (130 + 12) = 3
    // columns.
    setFixedSize(480, 500);
    // Must come before any tile asks for a thumbnail: requestThumbnail gives up while frozen_ is
    // null.
    freezeFrame();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Looks"));
    title->setFont(textFont(TextStyle::headline));
    header->addWidget(title);
    header->addStretch(1);
    done_->setDefault(true);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(done_);
    column->addLayout(header);
    column->addWidget(tabs_);
    column->addWidget(divider());

    auto* builtInGrid = new AdaptiveGrid(kTileMinimumWidth, kGridSpacing);
    std::vector<QWidget*> cells;
    for (const VideoEffectPreset& look : VideoEffectPreset::builtIns()) {
        LookTile* tile = makeTile(look, false);
        builtInTiles_.push_back(tile);
        cells.push_back(tile);
    }
    builtInGrid->setCells(std::move(cells));
    // The pages are added in the order of the segments, because showTab uses one index for both: 0
    // is the built-in grid, 1 the own pane.
    pages_->addWidget(gridArea(builtInGrid));
    pages_->addWidget(makeOwnPane());
    column->addWidget(pages_, 1);
    connect(tabs_, &SegmentedPicker::chosen, this, &VideoEffectBrowser::showTab);

    auto* refresh = new CoalescedRefresh(this, [this] { this->refresh(); });
    refresh->watch(&switcher_, &SwitcherEngine::previewSceneChanged);
    refresh->watch(&store_, &VideoEffectPresetStore::presetsChanged);
    // The watches react only to later changes, so the first state is filled in directly. It needs
    // the widgets that makeOwnPane created.
    this->refresh();
}

VideoEffectBrowser::~VideoEffectBrowser() {
    // Renders still queued return at once; the queue then joins its thread.
    closing_->store(true);
    // The flag stops only jobs that have not begun rendering. One already under way still posts
    // its result, which is why the lifetime ends before the queue is joined.
    lifetime_.end();
    thumbnails_.reset();
}

// Sets the picker as well as the page, so a call from code keeps the two in step just as a click
// does.
void VideoEffectBrowser::showTab(int tab) {
    tabs_->setCurrent(tab);
    pages_->setCurrentIndex(tab);
}

int VideoEffectBrowser::tab() const { return pages_->currentIndex(); }

// frozen_ stays null when the preview scene lacks the layer, no latestFrame function was supplied
// or the source has no frame yet; the sheet then works without thumbnails. The frame is copied so
// that every look is rendered from the same picture, however far the source moves on.
void VideoEffectBrowser::freezeFrame() {
    const auto& layers = switcher_.previewScene().layers;
    auto it = std::find_if(layers.begin(), layers.end(),
                           [&](const LayerState& layer) { return layer.id == layerID_; });
    if (it == layers.end() || !rendering_.latestFrame) return;
    if (PixelBufferRef frame = rendering_.latestFrame(it->sourceID)) frozen_ = frozenCopy(*frame);
}

QScrollArea* VideoEffectBrowser::gridArea(AdaptiveGrid* grid) {
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the viewport width steady. One that came and went with the
    // content height would change the width AdaptiveGrid counts its columns from.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(grid);
    // The stretch takes the spare height, so a few tiles stay at the top instead of spreading down
    // the area.
    layout->addStretch(1);
    area->setWidget(holder);
    return area;
}

QWidget* VideoEffectBrowser::makeOwnPane() {
    auto* pane = new QWidget;
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* saveRow = new QHBoxLayout;
    saveRow->setSpacing(8);
    saveName_ = new QLineEdit;
    saveName_->setPlaceholderText(QStringLiteral("Name this look"));
    save_ = new QPushButton(symbolIcon("plus"), QStringLiteral("Save current stack"));
    connect(save_, &QPushButton::clicked, this, &VideoEffectBrowser::saveStack);
    saveRow->addWidget(saveName_, 1);
    saveRow->addWidget(save_);
    column->addLayout(saveRow);
    saveHint_ = new QLabel(
        QStringLiteral("Add some effects to this layer first, then save them as a reusable look."));
    saveHint_->setWordWrap(true);
    saveHint_->setFont(textFont(TextStyle::caption));
    setForeground(*saveHint_, Foreground::secondary);
    column->addWidget(saveHint_);
    empty_ = new QLabel(QStringLiteral("No saved looks yet."));
    empty_->setAlignment(Qt::AlignCenter);
    setForeground(*empty_, Foreground::secondary);
    // The note and the grid area share this place with equal stretch; rebuildOwnGrid shows exactly
    // one of them.
    column->addWidget(empty_, 1);
    ownGrid_ = new AdaptiveGrid(kTileMinimumWidth, kGridSpacing);
    ownArea_ = gridArea(ownGrid_);
    column->addWidget(ownArea_, 1);
    return pane;
}

// The actions hold copies of the look or its id, since the tile outlives the preset reference
// passed in. Built-in looks get no rename or remove action. The tile has no parent until a grid
// takes it.
LookTile* VideoEffectBrowser::makeTile(const VideoEffectPreset& look, bool own) {
    LookTile::Actions actions;
    actions.apply = [this, look] { apply(look); };
    if (own) {
        const Uuid id = look.id;
        actions.rename = [this, look] { beginRename(look); };
        // The tile is not deleted inside its own action: the grid is rebuilt by the coalesced
        // refresh in a later event-loop turn.
        actions.remove = [this, id] { store_.remove(id); };
    }
    auto* tile = new LookTile(look, std::move(actions));
    connect(tile, &LookTile::firstShown, this,
            [this, look, tile] { requestThumbnail(look, tile); });
    connect(tile, &QObject::destroyed, this, [this, tile, id = look.id] {
        // A tile dropped by a grid rebuild while its render is pending must leave this list, or
        // thumbnailArrived would call into a deleted widget.
        auto waiting = waiting_.find(id);
        if (waiting != waiting_.end()) std::erase(waiting->second, tile);
    });
    return tile;
}

void VideoEffectBrowser::apply(const VideoEffectPreset& look) {
    switcher_.setVideoFilters(look.freshFilters(), layerID_);
}

// Adds no tile itself; the new look shows up once presetsChanged has led to a refresh. The name is
// handed over as typed, even when empty.
void VideoEffectBrowser::saveStack() {
    store_.add(saveName_->text().toStdString(), switcher_.layerVideoFilters(layerID_));
    saveName_->clear();
}

void VideoEffectBrowser::beginRename(const VideoEffectPreset& look) {
    // Keeps at most one rename dialog. Deleting null does nothing, and a live dialog's destroyed
    // handler clears rename_ before the new one is stored.
    delete rename_;
    rename_ = new QDialog(this);
    rename_->setWindowTitle(QStringLiteral("Rename look"));
    rename_->setAttribute(Qt::WA_DeleteOnClose);
    auto* form = new QFormLayout(rename_);
    auto* field = new QLineEdit(QString::fromStdString(look.name));
    form->addRow(QStringLiteral("Name"), field);
    auto* buttons = new QDialogButtonBox;
    QPushButton* renameButton =
        buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole);
    renameButton->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    // open() returns at once, and `look` may live in the action of a tile that a rebuild deletes
    // while the dialog is up, so the handler keeps its own id.
    const Uuid id = look.id;
    connect(buttons, &QDialogButtonBox::accepted, rename_, [this, id, field] {
        store_.rename(id, field->text().toStdString());
        rename_->accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, rename_, &QDialog::reject);
    connect(rename_, &QObject::destroyed, this, [this] { rename_ = nullptr; });
    rename_->open();
}

void VideoEffectBrowser::requestThumbnail(const VideoEffectPreset& look, LookTile* tile) {
    if (!frozen_ || !rendering_.thumbnail || tile->hasImage()) return;
    if (auto it = images_.find(look.id); it != images_.end()) {
        tile->setImage(it->second);
        return;
    }
    // The tile joins the list before the check below, so that it gets the image even when another
    // tile has already started the render. If a rename rebuilds the grid mid-render, the new tile
    // waits here for the same result and no second render starts.
    waiting_[look.id].push_back(tile);
    if (!requested_.insert(look.id).second) return;
    // The job reads only its captures on the worker thread. `this` is merely passed on to the
    // guarded closure, which uses it on the main queue.
    thumbnails_->async([frame = frozen_, filters = look.filters, render = rendering_.thumbnail,
                        closing = closing_, &queue = mainQueue_, id = look.id,
                        token = lifetime_.token(), this] {
        if (closing->load()) return;
        QImage image = render(*frame, filters, kThumbnailSide);
        queue.post(
            token.guard([this, id, image = std::move(image)] { thumbnailArrived(id, image); }));
    });
}

void VideoEffectBrowser::thumbnailArrived(const Uuid& lookID, const QImage& image) {
    // The look stays in requested_ after a null image, so it is not rendered again while this
    // sheet lives.
    if (image.isNull()) return;
    // Stored before the waiting tiles are looked up, so the image is kept even if they are all
    // gone; a later tile for this look takes it straight from images_.
    images_[lookID] = image;
    auto waiting = waiting_.find(lookID);
    if (waiting == waiting_.end()) return;
    for (LookTile* tile : waiting->second) tile->setImage(image);
    waiting_.erase(waiting);
}

// Runs for scene changes as well as preset changes. An empty stack cannot be saved, so the button
// is disabled and the hint explains why.
void VideoEffectBrowser::refresh() {
    const bool emptyStack = switcher_.layerVideoFilters(layerID_).empty();
    save_->setEnabled(!emptyStack);
    saveHint_->setVisible(emptyStack);
    rebuildOwnGrid();
}

void VideoEffectBrowser::rebuildOwnGrid() {
    std::vector<std::pair<Uuid, std::string>> looks;
    for (const VideoEffectPreset& look : store_.presets()) looks.emplace_back(look.id, look.name);
    const bool none = looks.empty();
    // Set before the early return: on the first call with an empty store, looks equals the still
    // empty shownOwn_, yet the note must show and the area must hide.
    empty_->setVisible(none);
    ownArea_->setVisible(!none);
    // Scene changes come through here too; with ids, names and order unchanged, the tiles and
    // their images are kept. A rename changes a pair and replaces all own tiles, whose images then
    // come from images_ by id.
    if (looks == shownOwn_) return;
    shownOwn_ = std::move(looks);
    // setCells deletes the old tiles, as none of them is in the new list, so the pointers to them
    // are dropped first.
    ownTiles_.clear();
    std::vector<QWidget*> cells;
    for (const VideoEffectPreset& look : store_.presets()) {
        LookTile* tile = makeTile(look, true);
        ownTiles_.push_back(tile);
        cells.push_back(tile);
    }
    ownGrid_->setCells(std::move(cells));
}

}  // namespace qm
