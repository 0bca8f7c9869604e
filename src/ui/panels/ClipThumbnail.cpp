#include "ui/panels/ClipThumbnail.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/kit/SymbolIcon.h"
#include "ui/kit/Theme.h"
#include "ui/panels/ClipStillCache.h"
#include "ui/panels/MediaPreview.h"

namespace qm {

namespace {
constexpr int kSymbolSize = 28;
}  // namespace

ClipThumbnail::ClipThumbnail(std::filesystem::path file, ClipStillCache& cache, QWidget* parent)
    : QWidget(parent), file_(std::move(file)), cache_(cache), view_(new QLabel(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    view_->setAlignment(Qt::AlignCenter);
    view_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    column->addWidget(view_);
    refresh();
}

void ClipThumbnail::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    start();
}

void ClipThumbnail::start() {
    if (started_) return;
    started_ = true;
    cache_.request(file_, *this, [this](const QImage& image) { setImage(image); });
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
