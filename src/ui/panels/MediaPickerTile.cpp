/*
 * Shows one file as a clickable preview with its name, and puts off reading the file until the
 * first paint. A clip hands its preview to a thumbnail widget; an image is decoded on the thread
 * pool and comes back to the main thread, where it replaces the busy indicator. The decoded image
 * is kept, so later resizes rescale it without reading the file again. Clips leave picture_ and
 * progress_ null, and images leave thumbnail_ null.
 */
#include "ui/panels/MediaPickerTile.h"

#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/MediaFolders.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/TextStyles.h"
#include "ui/panels/ClipThumbnail.h"
#include "ui/panels/MediaPreview.h"

namespace qm {

namespace {

constexpr int kRadius = 8;

// Decoded at the box's size, so a large photo is never held whole.
QImage readImage(const std::filesystem::path& file, QSize box) {
    QImageReader reader(QString::fromStdString(file.string()));
    reader.setAutoTransform(true);
    QSize stored = reader.size();
    if (stored.isValid() && !box.isEmpty()) {
        // The scaled size applies before the orientation is corrected, so for a quarter turn the
        // box is turned as well. A photo stored as 4000x3000 for a 260x184 box is fitted into
        // 184x260, giving 184x138, and ends up 138x184 once upright.
        if (reader.transformation() & QImageIOHandler::TransformationRotate90) box.transpose();
        const QSize fitted = stored.scaled(box, Qt::KeepAspectRatio);
        // Only shrinks: an image smaller than the box is decoded at its stored size.
        if (fitted.width() < stored.width()) reader.setScaledSize(fitted);
    }
    return reader.read();
}

}  // namespace

MediaPickerTile::MediaPickerTile(MediaPickerSheet::Kind kind, std::filesystem::path file,
                                 ClipStillCache& stills, QWidget* parent)
    : QWidget(parent),
      kind_(kind),
      file_(std::move(file)),
      preview_(new RoundedPanel(RoundedPanel::blackAt(25), kRadius)),
      name_(new QLabel) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(QString::fromStdString(file_.filename().string()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    preview_->setFixedHeight(kPreviewHeight);
    auto* box = new QVBoxLayout(preview_);
    box->setContentsMargins(0, 0, 0, 0);
    if (kind_ == MediaPickerSheet::Kind::clip) {
        thumbnail_ = new ClipThumbnail(file_, stills);
        box->addWidget(thumbnail_);
    } else {
        picture_ = new QLabel;
        picture_->setAlignment(Qt::AlignCenter);
        // Without this the pixmap's size would feed back into the layout and could keep the tile
        // from shrinking.
        picture_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        picture_->hide();
        progress_ = new QProgressBar;
        // An empty range turns the bar into a busy indicator with no percentage.
        progress_->setRange(0, 0);
        progress_->setTextVisible(false);
        progress_->setFixedSize(36, 6);
        box->addWidget(picture_);
        box->addWidget(progress_, 0, Qt::AlignCenter);
    }
    column->addWidget(preview_);
    name_->setFont(textFont(TextStyle::caption));
    name_->setTextFormat(Qt::PlainText);
    column->addWidget(name_);
}

// Asks isHidden() rather than isVisible(), so the answer does not depend on the tile's parents
// being on screen. It is false for clips, which have no bar.
bool MediaPickerTile::showsProgress() const { return progress_ && !progress_->isHidden(); }

void MediaPickerTile::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // By the first paint the tile has its laid-out width, which startLoading() uses as the
    // decoding size.
    if (!loadStarted_) startLoading();
}

void MediaPickerTile::startLoading() {
    loadStarted_ = true;
    if (thumbnail_) {
        thumbnail_->start();
        return;
    }
    // A file that cannot be decoded keeps the progress indicator.
    makeImageInBackground<MediaPickerTile>(
        this,
        [file = file_, box = QSize(width(), kPreviewHeight) * devicePixelRatioF()] {
            // Runs on a pool thread, so it works from the copied path and size and does not touch
            // the tile.
            return readImage(file, box);
        },
        [](MediaPickerTile& tile, QImage image) {
            if (image.isNull()) return;
            tile.image_ = std::move(image);
            tile.showImage();
        });
}

void MediaPickerTile::showImage() {
    progress_->hide();
    picture_->show();
    // Scales from the kept image each time, so repeated resizes do not add up to a blurred
    // picture.
    picture_->setPixmap(fittedPixmap(image_, QSize(width(), kPreviewHeight), devicePixelRatioF()));
}

void MediaPickerTile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QString name = QString::fromStdString(importedFileDisplayName(file_));
    // The name is shortened for the current width, so it is set here and not in the constructor.
    // Cutting the middle keeps both ends readable.
    name_->setText(name_->fontMetrics().elidedText(name, Qt::ElideMiddle, width()));
    if (!image_.isNull()) showImage();
}

void MediaPickerTile::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the tile abandons the click, since the pressed widget still receives the
    // release.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit picked();
    }
    QWidget::mouseReleaseEvent(event);
}

}  // namespace qm
