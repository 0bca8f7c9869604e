/*
 * Wraps one client per run: start creates it, its callback stamps and publishes each picture, and
 * stop ends and drops it. The running flag makes a second start or stop do nothing, and while it
 * is set `client_` is too.
 */
#include "sources/RTSPSource.h"

#include <cmath>

namespace qm {

RTSPSource::RTSPSource(std::string id, std::string displayName, std::string urlString,
                       MainQueue& scheduler, const HostClock& clock)
    : BaseSource(std::move(id), std::move(displayName), SourceKind::rtsp),
      urlString_(std::move(urlString)),
      scheduler_(scheduler),
      clock_(clock) {}

// Ends the client while the members its callback uses still exist.
RTSPSource::~RTSPSource() { stop(); }

tl::expected<void, SourceError> RTSPSource::start() {
    if (isRunning()) return {};
    // The client stops delivering before `stop` drops it, so it may call back into this source.
    client_ = RTSPClient::create(urlString_, scheduler_,
                                 [this](PixelBufferRef picture) { publishPicture(picture); });
    client_->start();
    setRunning(true);
    return {};
}

void RTSPSource::stop() {
    if (!isRunning()) return;
    client_->stop();
    client_.reset();
    setRunning(false);
}

void RTSPSource::publishPicture(PixelBufferRef picture) {
    // Rounds to the nearest tick: 1.001 s is 600.6 ticks, so it becomes 601 / 600.
    const double time = std::round(clock_.now() * 600.0) / 600.0;
    publish(Frame{std::move(picture), time});
}

}  // namespace qm
