#include "sources/NDIVideoSource.h"

namespace qm {

NDIVideoSource::NDIVideoSource(std::string id, std::string displayName,
                               std::shared_ptr<NDIReceiver> receiver)
    : BaseSource(std::move(id), std::move(displayName), SourceKind::ndi),
      receiver_(std::move(receiver)) {}

NDIVideoSource::~NDIVideoSource() {
    receiver_->stop();
    receiver_->setOnVideo({});
}

tl::expected<void, SourceError> NDIVideoSource::start() {
    // The receive thread is not running here, so the handler can be replaced.
    if (!receiver_->isRunning()) {
        receiver_->setOnVideo([this](PixelBufferRef picture) {
            publish(Frame{std::move(picture), 0});
        });
    }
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
