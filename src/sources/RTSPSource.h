#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "scene/BaseSource.h"
#include "sources/ParkableSource.h"
#include "sources/rtsp/RTSPClient.h"

namespace qm {

// An RTSP camera as a live source. Each start makes a new client for `urlString` (credentials
// included, kept in memory only); pictures are published as they are decoded, stamped with
// the host clock (1/600 s). start and stop run on the main thread.
class RTSPSource final : public BaseSource, public ParkableSource {
  public:
    // `scheduler` (the client's reconnect and keep-alive timers) and `clock` outlive the source.
    RTSPSource(std::string id, std::string displayName, std::string urlString, MainQueue& scheduler,
               const HostClock& clock);
    ~RTSPSource() override;

    const std::string& urlString() const { return urlString_; }

    // Returns at once; the client connects, and reconnects, by itself.
    tl::expected<void, SourceError> start() override;
    void stop() override;
    // Off air the connection is closed; back on air a new one is made.
    void park() override { stop(); }
    void unpark() override { start(); }

  private:
    void publishPicture(PixelBufferRef picture);

    const std::string urlString_;
    MainQueue& scheduler_;
    const HostClock& clock_;
    std::shared_ptr<RTSPClient> client_;  // main thread; none while stopped
};

}  // namespace qm
