#pragma once

#include <memory>

#include "scene/BaseSource.h"
#include "sources/NDIReceiver.h"
#include "sources/ParkableSource.h"

namespace qm {

// An NDI input as a live source: each received picture is published at time zero. start and
// stop run on the main thread and never wait for the receive thread; destruction does (about a
// second at most).
class NDIVideoSource final : public BaseSource, public ParkableSource {
  public:
    NDIVideoSource(std::string id, std::string displayName, std::shared_ptr<NDIReceiver> receiver);
    ~NDIVideoSource() override;

    NDIReceiver& receiver() { return *receiver_; }

    tl::expected<void, SourceError> start() override;
    void stop() override;
    // Off air the receive loop ends; back on air it starts again.
    void park() override;
    void unpark() override;

  private:
    std::shared_ptr<NDIReceiver> receiver_;
};

}  // namespace qm
