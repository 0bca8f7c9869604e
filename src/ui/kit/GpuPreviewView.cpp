/*
 * Paints a provider's frames at a timer's rate without waiting for their pixels. A tick asks for
 * the newest frame and makes it shown_ if it is ready; otherwise it may start a read-back into
 * pending_. A short poll timer watches for the end of that read-back and asks for a repaint, in
 * which pending_ becomes shown_. Paints run the same adoption and read-back steps as ticks, so a
 * repaint caused by Qt itself also moves the frames along.
 */
#include "ui/kit/GpuPreviewView.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <string>

#include "base/DiagnosticLog.h"
#include "base/HostClock.h"
#include "render/QuadGeometry.h"

namespace qm {

namespace {
constexpr int kReadBackPollMs = 2;
}  // namespace

GpuPreviewView::GpuPreviewView(PixelBufferProvider provider, int fps, const HostClock& clock,
                               DiagnosticLog* poseLog, QWidget* parent)
    : QWidget(parent),
      provider_(std::move(provider)),
      clock_(clock),
      poseLog_(poseLog),
      timer_(this),
      readBackPoll_(this) {
    // Qt no longer erases the background, so paintEvent has to cover the whole rectangle; it fills
    // it with the clear colour before any early return.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&timer_, &QTimer::timeout, this, &GpuPreviewView::frameDue);
    readBackPoll_.setInterval(kReadBackPollMs);
    connect(&readBackPoll_, &QTimer::timeout, this, [this] {
        // The poll also ends when pending_ was dropped in the meantime. It does not adopt the
        // frame itself: the repaint it asks for does that.
        if (pending_ && !pending_->isReady()) return;
        readBackPoll_.stop();
        update();
    });
    setFps(fps);
}

QColor GpuPreviewView::clearColor() { return QColor::fromRgbF(0.03f, 0.03f, 0.045f, 1.0f); }

void GpuPreviewView::setFps(int fps) {
    if (fps == fps_) return;
    fps_ = fps;
    // Whole milliseconds: 60 fps gives 1000 / 60 = 16 ms. The inner limit prevents a division by
    // zero, the outer one an interval of 0 for rates above 1000.
    timer_.start(std::max(1, 1000 / std::max(fps, 1)));
}

void GpuPreviewView::setCanvasWatch(std::unique_ptr<MonitorDemand::Watch> watch) {
    watch_ = std::move(watch);
    // No real size equals this one, so a new watch gets a first report even when the size is
    // unchanged or the view is hidden.
    reported_ = {-1, -1};
    reportShownSize();
}

void GpuPreviewView::reportShownSize() {
    if (!watch_) return;
    const bool seen = isVisible() && !window()->isMinimized();
    const qreal ratio = devicePixelRatioF();
    // Rounded up, so that a partly covered device pixel counts: a width of 333 at a ratio of 1.5
    // is 499.5 and is reported as 500.
    const QSize shown = seen ? QSize(static_cast<int>(std::ceil(width() * ratio)),
                                     static_cast<int>(std::ceil(height() * ratio)))
                             : QSize(0, 0);
    if (shown == reported_) return;
    reported_ = shown;
    watch_->setShownSize(shown.width(), shown.height());
}

void GpuPreviewView::showEvent(QShowEvent*) { reportShownSize(); }
void GpuPreviewView::hideEvent(QHideEvent*) { reportShownSize(); }
void GpuPreviewView::resizeEvent(QResizeEvent*) { reportShownSize(); }

void GpuPreviewView::paintEvent(QPaintEvent*) {
    const double now = clock_.now();
    const qreal ratio = devicePixelRatioF();
    const int drawableWidth = static_cast<int>(width() * ratio);
    const int drawableHeight = static_cast<int>(height() * ratio);
    const bool diagnose = poseLog_ && drawableWidth >= kDiagnosticMinWidth &&
                          now - lastDiagLog_ > kDiagnosticInterval;
    if (diagnose) lastDiagLog_ = now;

    QPainter painter(this);
    painter.fillRect(rect(), clearColor());
    const PixelBufferRef buffer = provider_ ? provider_() : nullptr;
    if (diagnose) {
        std::string line = "MTK draw ok size=" + std::to_string(drawableWidth) + "x" +
                           std::to_string(drawableHeight) + " buffer=";
        line += buffer ? std::to_string(buffer->width()) + "x" + std::to_string(buffer->height())
                       : "nil";
        poseLog_->append(line);
    }
    // Adoption comes first, so that readBackNewest compares the buffer with the frame that is on
    // screen from now on.
    adoptFinished(buffer);
    if (buffer && !buffer->isReady()) readBackNewest(buffer, now);
    const PixelBuffer* frame = shown_.get();
    if (!frame) return;
    const QImage image(frame->data(), frame->width(), frame->height(),
                       static_cast<qsizetype>(frame->bytesPerRow()),
                       QImage::Format_ARGB32_Premultiplied);
    const Mat4 fit = aspectFitMatrix(frame->width(), frame->height(), width(), height());
    // The matrix's diagonal is used as the share of the view that the picture fills. With 1 and
    // 0.5625 in a 400x400 view the picture is 400x225 and starts 87.5 below the top.
    const QSizeF size(width() * fit.at(0, 0), height() * fit.at(1, 1));
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2),
                        size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
}

void GpuPreviewView::frameDue() {
    // Minimising sends no event to the window's children.
    reportShownSize();
    // Hidden, or scrolled out of its scroll area: nothing to read and nothing to paint.
    if (visibleRegion().isEmpty()) return;
    const PixelBufferRef latest = provider_ ? provider_() : nullptr;
    adoptFinished(latest);
    // A frame whose read-back starts now is painted when it ends, not now as well.
    if (latest && !latest->isReady() && readBackNewest(latest, clock_.now())) return;
    update();
}

// Without a latest frame both references are dropped, which leaves the clear colour. A ready
// latest frame overtakes pending_, whose result is no longer wanted. Otherwise a finished pending_
// is shown although a newer frame exists, so the picture keeps moving when the newest frame is
// still on the GPU. In the remaining case shown_ stays.
void GpuPreviewView::adoptFinished(const PixelBufferRef& latest) {
    if (!latest) {
        shown_.reset();
        pending_.reset();
    } else if (latest->isReady()) {
        shown_ = latest;
        pending_.reset();
    } else if (pending_ && pending_->isReady()) {
        shown_ = std::move(pending_);
    }
}

bool GpuPreviewView::readBackNewest(const PixelBufferRef& latest, double now) {
    if (pending_ && !pending_->isReady()) return false;
    // The timer's interval is cut to whole milliseconds: 33 ms at 30 fps, a little under the exact
    // 33.3. A limit of a full interval could refuse such a tick; nine tenths of it is 30 ms and
    // lets it through.
    if (latest == shown_ || now - lastReadBackRequest_ < 0.9 / std::max(fps_, 1)) return false;
    lastReadBackRequest_ = now;
    pending_ = latest;
    pending_->readBackLater();
    readBackPoll_.start();
    return true;
}

}  // namespace qm
