/*
 * Builds a fixed-size modal dialog around one decision: which file to hand to the caller's
 * callback. The constructor stacks a header over either a tile grid or an empty-library message,
 * depending on whether files were offered. Tile clicks and both browse buttons lead to pick(),
 * which reports the file and accepts the dialog. The grid exists only when files were offered;
 * otherwise grid_ stays null, and the layout code has to allow for that.
 */
#include "ui/panels/MediaPickerSheet.h"

#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/panels/ClipStillCache.h"
#include "ui/panels/MediaPickerTile.h"

namespace qm {

namespace {

constexpr int kEmptySymbolSize = 34;

QString nameFilter(MediaPickerSheet::Kind kind) {
    return kind == MediaPickerSheet::Kind::image
               ? "Images (*.png *.jpg *.jpeg *.heic *.heif *.tiff *.tif *.gif *.bmp *.webp)"
               : "Movies (*.mov *.qt *.mp4 *.m4v *.mkv *.webm *.avi *.mpg *.mpeg *.ts *.mts)";
}

}  // namespace

MediaPickerSheet::MediaPickerSheet(Kind kind, std::vector<std::filesystem::path> urls, Pick onPick,
                                   ClipStillCache& stills, QWidget* parent, ChooseFile chooseFile)
    : QDialog(parent),
      kind_(kind),
      urls_(std::move(urls)),
      onPick_(std::move(onPick)),
      chooseFile_(std::move(chooseFile)),
      stills_(stills) {
    setWindowModality(Qt::WindowModal);
    // Title and size come before the contents: makeHeader() copies the window title into its
    // label, and makeGrid() derives its column count from width().
    setWindowTitle(kind_ == Kind::image ? "Add image" : "Add video clip");
    setFixedSize(kWidth, kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    column->addWidget(urls_.empty() ? makeEmptyState() : makeGrid(), 1);
}

std::optional<std::filesystem::path> MediaPickerSheet::chooseFileOnDisk(QWidget& parent,
                                                                        Kind kind) {
    const QString file =
        QFileDialog::getOpenFileName(&parent, parent.windowTitle(), {}, nameFilter(kind));
    // Qt reports a cancelled panel as an empty string; as nullopt it makes browseDisk() leave the
    // sheet open.
    if (file.isEmpty()) return std::nullopt;
    return std::filesystem::path(file.toStdString());
}

QWidget* MediaPickerSheet::makeHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    auto* title = new QLabel(windowTitle());
    title->setFont(textFont(TextStyle::headline));
    row->addWidget(title);
    row->addStretch(1);
    auto* browse = new QPushButton(symbolIcon("folder"), "Browse disk…");
    connect(browse, &QPushButton::clicked, this, &MediaPickerSheet::browseDisk);
    row->addWidget(browse);
    auto* cancel = new QPushButton("Cancel");
    // Buttons in a dialog are auto-default unless told otherwise; this keeps Enter from choosing
    // Cancel.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    return header;
}

QWidget* MediaPickerSheet::makeEmptyState() {
    auto* empty = new QWidget;
    auto* column = new QVBoxLayout(empty);
    column->setSpacing(10);
    column->addStretch(1);
    auto* symbol = new QLabel;
    const QColor secondary = foregroundColor(Foreground::secondary);
    symbol->setPixmap(symbolPixmap(kind_ == Kind::clip ? "film" : "photo.on.rectangle.angled",
                                   kEmptySymbolSize, secondary, devicePixelRatioF()));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* text = new QLabel(
        QString("Nothing in your %1 library yet.").arg(kind_ == Kind::clip ? "clip" : "image"));
    setTextColor(*text, secondary);
    column->addWidget(text, 0, Qt::AlignHCenter);
    auto* browse = new QPushButton(symbolIcon("folder"), "Browse disk…");
    connect(browse, &QPushButton::clicked, this, &MediaPickerSheet::browseDisk);
    column->addWidget(browse, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return empty;
}

QWidget* MediaPickerSheet::makeGrid() {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With the bar permanently shown, layOutTiles() can subtract its width unconditionally, and
    // the column count does not depend on how many rows there are.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    grid_ = new QGridLayout(content);
    grid_->setSpacing(kSpacing);
    grid_->setAlignment(Qt::AlignTop);
    for (const std::filesystem::path& file : urls_) {
        auto* tile = new MediaPickerTile(kind_, file, stills_);
        // The path is captured by copy, so the connection does not depend on the loop variable or
        // on urls_.
        connect(tile, &MediaPickerTile::picked, this, [this, file] { pick(file); });
        tiles_.push_back(tile);
    }
    scroll->setWidget(content);
    layOutTiles();
    return scroll;
}

void MediaPickerSheet::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layOutTiles();
}

// Derives the column count from the dialog's own width, because the scroll area's contents have
// not been laid out yet when makeGrid() calls this.
void MediaPickerSheet::layOutTiles() {
    // Resize events also reach a sheet that shows the empty state, which has no grid.
    if (!grid_) return;
    const QMargins margins = grid_->contentsMargins();
    const int available = width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent) -
                          margins.left() - margins.right();
    // n tiles need n - 1 gaps, so one extra gap is added before dividing by tile plus gap. With
    // 560 available, 572 / 142 gives 4 columns; a very narrow width still gives 1.
    const int columns = std::max(1, (available + kSpacing) / (kMinTileWidth + kSpacing));
    // columns_ starts at 0 and the count is at least 1, so the first call places the tiles, which
    // get their parent only then. Later calls do nothing unless the count changes.
    if (columns == columns_) return;
    columns_ = columns;
    // Tiles fill row by row: with 4 columns, index 5 lands in row 1, column 1. Adding a tile that
    // is already in the grid moves it to the new cell.
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        grid_->addWidget(tiles_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    }
    // Columns without a tile keep their share, so a short list does not stretch its tiles.
    for (int c = 0; c < std::max(columns, grid_->columnCount()); ++c)
        grid_->setColumnStretch(c, c < columns ? 1 : 0);
}

void MediaPickerSheet::browseDisk() {
    if (const auto file = chooseFile_(*this, kind_)) pick(*file);
}

// The single exit for a chosen file. The flag is raised before the callback runs, so a second pick
// arriving during the callback or while the sheet closes is ignored.
void MediaPickerSheet::pick(const std::filesystem::path& file) {
    if (picked_) return;
    picked_ = true;
    onPick_(file);
    accept();
}

}  // namespace qm
