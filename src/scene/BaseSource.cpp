#include "scene/BaseSource.h"

#include <utility>

#include "base/ReferenceDate.h"

namespace qm {

BaseSource::BaseSource(std::string id, std::string displayName, SourceKind kind)
    : id_(std::move(id)), displayName_(std::move(displayName)), kind_(kind) {}

BaseSource::~BaseSource() = default;

std::optional<Frame> BaseSource::latestFrame() const {
    std::lock_guard guard(lock_);
    return latestFrame_;
}

PixelBufferRef BaseSource::latestPixelBuffer() const {
    std::lock_guard guard(lock_);
    return latestFrame_ ? latestFrame_->pixelBuffer : nullptr;
}

double BaseSource::lastFrameAt() const {
    std::lock_guard guard(lock_);
    return lastFrameAt_;
}

void BaseSource::publish(Frame frame) {
    const double stamp = referenceDateNow();
    std::optional<Frame> previous(std::move(frame));
    {
        std::lock_guard guard(lock_);
        std::swap(latestFrame_, previous);
        lastFrameAt_ = stamp;
    }
    // `previous` may hold the last reference to the old picture; it is freed here, outside the
    // lock, so the render thread never waits on a deallocation.
}

}  // namespace qm
