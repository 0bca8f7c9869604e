/*
 * Shows a source as a tile: a live picture above a footer with the name and, if asked for, a
 * parked dot and a cue badge. The picture pulls its frames from the compositor by source id, while
 * everything else is fixed at construction, so a changed name or selection needs a new tile. The
 * tile paints its own background and outline, and its children lie on top.
 */
#include "ui/editing/SourceThumbnail.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "render/CompositorEngine.h"
#include "scene/BaseSource.h"
#include "ui/kit/GpuPreviewView.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/StatusDot.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

GpuPreviewView* makeLiveSourcePicture(const std::shared_ptr<BaseSource>& source,
                                      const CompositorEngine& engine, const HostClock& clock) {
    // The view asks this function for its frames. Locking the weak pointer on each call keeps the
    // picture from extending the source's life, and an empty frame is returned once the source is
    // gone. The engine is captured by reference and must outlive the view.
    return new GpuPreviewView(
        [weak = std::weak_ptr<BaseSource>(source), &engine]() -> PixelBufferRef {
            if (auto alive = weak.lock()) return engine.latestFrame(alive->id());
            return {};
        },
        SourceThumbnail::kFps, clock);
}

SourceThumbnail::SourceThumbnail(const std::shared_ptr<BaseSource>& source,
                                 const CompositorEngine& engine, const HostClock& clock,
                                 const QString& name, bool selected, bool parked,
                                 std::optional<QString> cueName, QWidget* parent)
    : QWidget(parent), selected_(selected) {
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(4);
    picture_ = makeLiveSourcePicture(source, engine, clock);
    // Clicks on the picture go to the tile, whose mouseReleaseEvent turns them into clicked.
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(picture_, 1);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(6);
    if (parked) {
        auto* dot = new StatusDot(7, 0);
        dot->setColor(foregroundColor(Foreground::tertiary), false);
        dot->setToolTip(QString::fromUtf8(kParkedHelp));
        parkedDot_ = dot;
        footer->addWidget(dot);
    }
    auto* label = makePlainLabel(name);
    label->setFont(Font::bodyText());
    // A minimum of 1 lets the label shrink below its text's width, so a long name does not force
    // the tile wider.
    label->setMinimumWidth(1);
    footer->addWidget(label, 1);
    if (cueName) {
        cueBadge_ = makePlainLabel(*cueName);
        QFont badge = systemFont(9, QFont::Bold);
        cueBadge_->setFont(badge);
        setTextColor(*cueBadge_, themeColor(ThemeColor::teal));
        auto* symbol = new QLabel;
        symbol->setPixmap(
            symbolPixmap("sparkles.tv", 9, themeColor(ThemeColor::teal), devicePixelRatioF()));
        footer->addWidget(symbol);
        footer->addWidget(cueBadge_);
    }
    column->addLayout(footer);
}

// The 12 is the column's left and right margins of 6 each. A tile 220 wide has a picture 208 wide,
// and 208 * 9 / 16 makes it 117 high.
void SourceThumbnail::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The picture keeps the program's 16:9 shape at the tile's width.
    picture_->setFixedHeight((width() - 12) * 9 / 16);
}

void SourceThumbnail::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the tile emits nothing, so a press can be cancelled by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void SourceThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = themeColor(ThemeColor::accent);
    // fill is a copy, so lowering its alpha leaves the accent outline at full strength.
    QColor fill = selected_ ? accent : QColor(0, 0, 0);
    fill.setAlphaF(selected_ ? 0.22 : 0.18);
    painter.setBrush(fill);
    painter.setPen(selected_ ? QPen(accent, 2) : Qt::NoPen);
    // The pen is 2 wide and centred on the edge, so an inset of 1 keeps the whole outline inside
    // the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

}  // namespace qm
