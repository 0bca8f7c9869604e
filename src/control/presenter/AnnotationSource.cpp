#include "control/presenter/AnnotationSource.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "control/presenter/InkDrawing.h"

namespace qm {

// The running timer: its ticks reach the source only while it is alive and not stopped.
struct AnnotationSource::Timer {
    std::mutex lock;
    AnnotationSource* source = nullptr;  // guarded by lock
    MainQueue::Token pending = 0;        // guarded by lock
};

AnnotationSource::AnnotationSource(const HostClock& clock, MainQueue& timers)
    : BaseSource("presenter:ink", "Presenter Ink", SourceKind::overlay),
      clock_(clock),
      timers_(timers) {}

AnnotationSource::~AnnotationSource() { stop(); }

tl::expected<void, SourceError> AnnotationSource::start() {
    startRenderTimer();
    return {};
}

void AnnotationSource::stop() {
    if (!timer_) return;
    const auto timer = std::move(timer_);
    std::lock_guard guard(timer->lock);
    timer->source = nullptr;
    timers_.cancel(timer->pending);
    setRunning(false);
}

void AnnotationSource::startRenderTimer() {
    if (timer_) return;
    timer_ = std::make_shared<Timer>();
    timer_->source = this;
    setRunning(true);
    std::lock_guard guard(timer_->lock);
    timer_->pending = timers_.post(tickOf(timer_));
}

std::function<void()> AnnotationSource::tickOf(const std::shared_ptr<Timer>& timer) {
    return [weak = std::weak_ptr<Timer>(timer)] {
        if (auto alive = weak.lock()) {
            std::lock_guard guard(alive->lock);
            if (alive->source) alive->source->scheduleTick(alive);
        }
    };
}

// Called with the timer's lock held: renders now and books the next tick.
void AnnotationSource::scheduleTick(const std::shared_ptr<Timer>& timer) {
    // The queue is destroyed, and its work finished, before the rest of the source.
    renderQueue_.async([this, weak = std::weak_ptr<Timer>(timer)] {
        if (!weak.expired()) render();
    });
    timer->pending = timers_.postAfter(kRenderInterval, tickOf(timer));
}

void AnnotationSource::setBufferSize(int width, int height) {
    const double s = std::min(2880.0 / std::max(width, 1), 1.0);
    auto side = [s](int length) { return std::max(64, int(s * length) & ~1); };
    const BufferSize size{side(width), side(height)};
    std::lock_guard guard(sizeLock_);
    if (size == bufferSize_) return;
    bufferSize_ = size;
    lastRenderedVersion_.store(std::numeric_limits<std::uint64_t>::max());
}

AnnotationSource::BufferSize AnnotationSource::bufferSize() const {
    std::lock_guard guard(sizeLock_);
    return bufferSize_;
}

void AnnotationSource::render() {
    const double now = clock_.now();
    const std::uint64_t version = store_->version();
    if (version == lastRenderedVersion_.load() && !store_->animates(now)) return;
    lastRenderedVersion_.store(version);
    const BufferSize size = bufferSize();
    auto buffer = PixelBuffer::create(size.width, size.height);
    if (!buffer) return;
    // Premultiplied ARGB32 is B, G, R, A in memory on little-endian machines, as the buffer is.
    QImage image(buffer->data(), size.width, size.height, qsizetype(buffer->bytesPerRow()),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        prepareInkPainter(painter);
        drawInkLayer(*store_, painter, size.width, size.height, now);
    }
    publish(Frame{std::move(buffer), 0});
}

}  // namespace qm
