#include "sources/NDIVideoSource.h"

namespace qm {

NDIVideoSource::NDIVideoSource(std::string id, std::string displayName,
                               std::shared_ptr<NDIReceiver> receiver)
    : BaseSource(std::move(id), std::move(displayName), SourceKind::ndi),
      receiver_(std::move(receiver)) {
    // Set once, before any start: a stopped loop may still be delivering its last frame.
    receiver_->setOnVideo([this](PixelBufferRef picture) {
        publish(Frame{std::move(picture), 0});
    });
}

NDIVideoSource::~NDIVideoSource() {
    receiver_->stopAndWait();
    receiver_->setOnVideo({});
}

tl::expected<void, SourceError> NDIVideoSource::start() {
    receiver_->start();
    setRunning(true);
    return {};
}

void NDIVideoSource::stop() {
    receiver_->stop();
    setRunning(false);
}

void NDIVideoSource::park() {
    if (isRunning()) stop();
}

void NDIVideoSource::unpark() {
    if (!isRunning()) start();
}

}  // namespace qm
