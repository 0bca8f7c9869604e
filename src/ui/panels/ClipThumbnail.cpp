#include "ui/panels/ClipThumbnail.h"

#include <QLabel>
#include <QVBoxLayout>

#include "platform/codec/MovieDecoder.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/Theme.h"
#include "ui/panels/MediaPreview.h"

namespace qm {

namespace {
constexpr int kSymbolSize = 28;
}  // namespace

ClipThumbnail::ClipThumbnail(std::filesystem::path file, QWidget* parent)
    : QWidget(parent), file_(std::move(file)), view_(new QLabel(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    view_->setAlignment(Qt::AlignCenter);
    view_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    column->addWidget(view_);
    refresh();
}

QImage ClipThumbnail::stillFrame(const std::filesystem::path& file, double seconds, QSize maxSize) {
    auto opened = ffmpeg::MovieDecoder::open(file.string());
    if (!opened) return {};
    ffmpeg::MovieDecoder& decoder = **opened;
    if (!decoder.seekBefore(seconds)) return {};
    // The picture on screen at `seconds`: the last one that starts by then, else the first.
    std::optional<ffmpeg::MovieDecoder::Picture> shown;
    while (true) {
        auto next = decoder.decodeNext();
        if (!next || !*next) break;
        const bool started = (*next)->time <= seconds + decoder.frameDuration() / 2;
        if (!shown || started) shown = std::move(**next);
        if (!started) break;
    }
    if (!shown) return {};
    QImage picture(shown->frame->width, shown->frame->height, QImage::Format_ARGB32);
    if (picture.isNull() ||
        !decoder.convert(*shown, picture.bits(), static_cast<std::size_t>(picture.bytesPerLine())))
        return {};
    if (picture.width() <= maxSize.width() && picture.height() <= maxSize.height()) return picture;
    return picture.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void ClipThumbnail::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    makeImageInBackground<ClipThumbnail>(
        this, [file = file_] { return stillFrame(file, kStillTime, kMaxStillSize); },
        [](ClipThumbnail& view, QImage image) { view.setImage(std::move(image)); });
}

void ClipThumbnail::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();
}

void ClipThumbnail::setImage(QImage image) {
    image_ = std::move(image);
    finished_ = true;
    refresh();
    emit imageChanged();
}

void ClipThumbnail::refresh() {
    if (image_.isNull()) {
        view_->setPixmap(symbolPixmap("film", kSymbolSize, foregroundColor(Foreground::secondary),
                                      devicePixelRatioF()));
        return;
    }
    view_->setPixmap(fittedPixmap(image_, view_->size().isEmpty() ? image_.size() : view_->size(),
                                  devicePixelRatioF()));
}

}  // namespace qm
