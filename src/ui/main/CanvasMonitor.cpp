/*
 * Stacks a title row of fixed height on a preview view and ties an optional overlay and plain-text
 * drops to it. pictureRect() derives the letterboxed area from the view's current size and
 * aspect_; setOverlay() and the resize event filter both place the overlay by it, so the two
 * cannot disagree. The drag handlers take an event only when a handler is set and
 * monitorDropText() yields text, which dropEvent() then hands to onDrop_.
 */
#include "ui/main/CanvasMonitor.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/main/MonitorDrop.h"
#include "ui/main/MonitorSizing.h"

namespace qm {

CanvasMonitor::CanvasMonitor(const MonitorFace& face, double aspect,
                             GpuPreviewView::PixelBufferProvider provider, const HostClock& clock,
                             QWidget* parent)
    : QWidget(parent),
      aspect_(aspect),
      picture_(new GpuPreviewView(std::move(provider), kFps, clock)) {
    const QColor tint = themeColor(face.tint);
    auto* title = new QWidget;
    title->setFixedHeight(static_cast<int>(kMonitorTitleHeight));
    titleRow_ = new QHBoxLayout(title);
    QHBoxLayout* titleRow = titleRow_;
    titleRow->setContentsMargins(2, 0, 2, 0);
    titleRow->setSpacing(6);
    auto* symbol = new QLabel;
    symbol->setPixmap(symbolPixmap(face.symbol, 14, tint));
    auto* text = new QLabel(QString::fromStdString(face.title));
    QFont font = textFont(TextStyle::caption);
    font.setWeight(QFont::Bold);
    text->setFont(font);
    setTextColor(*text, tint);
    titleRow->addWidget(symbol);
    titleRow->addWidget(text);
    trailing_ = new QLabel;
    trailing_->setTextFormat(Qt::PlainText);
    trailing_->setFont(textFont(TextStyle::caption));
    setForeground(*trailing_, Foreground::secondary);
    trailing_->hide();
    titleRow->addWidget(trailing_);
    // The stretch stays between the texts and whatever addTitleAccessory() appends later, so
    // accessories gather at the right end in the order they were added.
    titleRow->addStretch();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(title);
    column->addWidget(picture_, 1);
}

void CanvasMonitor::addTitleAccessory(QWidget* accessory) { titleRow_->addWidget(accessory); }

void CanvasMonitor::setTrailingText(const QString& text) {
    trailing_->setText(text);
    trailing_->setVisible(!text.isEmpty());
}

QToolButton* CanvasMonitor::addClearButton(const QString& help, std::function<void()> onClear) {
    auto* clear = new QToolButton;
    clear->setAutoRaise(true);
    clear->setIcon(symbolIcon("xmark.circle"));
    clear->setToolTip(help);
    connect(clear, &QToolButton::clicked, this, [onClear = std::move(onClear)] { onClear(); });
    addTitleAccessory(clear);
    return clear;
}

// Compares the view's shape with aspect_ to choose side bars or bars above and below. At 16:9, a
// 1000x450 view is too wide: the picture is 450 * 16/9 = 800 wide and starts at x = 100. An
// 800x600 view is too tall: the picture is 450 high and starts at y = 75. A view without area
// gives an empty rectangle, which also avoids dividing by zero.
QRect CanvasMonitor::pictureRect() const {
    const double w = picture_->width(), h = picture_->height();
    if (w <= 0 || h <= 0) return {};
    if (w / h > aspect_) {
        const double fitted = h * aspect_;
        return QRect(static_cast<int>(std::lround((w - fitted) / 2)), 0,
                     static_cast<int>(std::lround(fitted)), static_cast<int>(h));
    }
    const double fitted = w / aspect_;
    return QRect(0, static_cast<int>(std::lround((h - fitted) / 2)), static_cast<int>(w),
                 static_cast<int>(std::lround(fitted)));
}

void CanvasMonitor::setOverlay(QWidget* overlay) {
    // The monitor owns its overlay: the previous one is destroyed here, and passing null just
    // removes it.
    delete overlay_;
    overlay_ = overlay;
    if (!overlay_) return;
    overlay_->setParent(picture_);
    overlay_->setGeometry(pictureRect());
    overlay_->show();
    // Installing the same filter again does not stack it, so replacing overlays still gives one
    // call per event.
    picture_->installEventFilter(this);
}

bool CanvasMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == picture_ && event->type() == QEvent::Resize && overlay_)
        overlay_->setGeometry(pictureRect());
    return QWidget::eventFilter(watched, event);
}

void CanvasMonitor::setDropHandler(std::function<void(const QString& text)> onDrop) {
    onDrop_ = std::move(onDrop);
    // An empty function turns drops off again.
    setAcceptDrops(static_cast<bool>(onDrop_));
}

void CanvasMonitor::dragEnterEvent(QDragEnterEvent* event) {
    if (onDrop_ && monitorDropText(*event->mimeData())) {
        event->acceptProposedAction();
    }
}

void CanvasMonitor::dragMoveEvent(QDragMoveEvent* event) {
    if (onDrop_ && monitorDropText(*event->mimeData())) {
        event->acceptProposedAction();
    }
}

void CanvasMonitor::dropEvent(QDropEvent* event) {
    const auto text = onDrop_ ? monitorDropText(*event->mimeData()) : std::nullopt;
    if (!text) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    onDrop_(*text);
}

void CanvasMonitor::setPictureHeight(double pictureHeight) {
    const int height = static_cast<int>(std::lround(pictureHeight));
    // The title row is added to the height only. A 9:16 picture 320 high asks for a width of 180;
    // if kMinMonitorWidth is larger it wins, and pictureRect() centres the picture in the extra
    // width.
    const int width =
        static_cast<int>(std::lround(std::max(pictureHeight * aspect_, kMinMonitorWidth)));
    setFixedSize(width, height + static_cast<int>(kMonitorTitleHeight));
}

}  // namespace qm
