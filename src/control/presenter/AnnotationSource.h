#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "base/SerialQueue.h"
#include "control/presenter/InkStore.h"
#include "scene/BaseSource.h"

namespace qm {

// The video source "presenter:ink": renders its ink store into transparent BGRA frames on the
// serial queue "Quillmarrow.PresenterInk.render", every 1/30 s while the render timer runs, and
// only when the store changed or something animates. The timer's ticks come from `timers`;
// they hold the source weakly. `bufferSize` is guarded by `sizeLock_`.
class AnnotationSource final : public BaseSource {
  public:
    static constexpr double kRenderInterval = 1.0 / 30.0;

    AnnotationSource(const HostClock& clock, MainQueue& timers);
    ~AnnotationSource() override;

    const std::shared_ptr<InkStore>& store() const { return store_; }

    tl::expected<void, SourceError> start() override;
    void stop() override;
    void startRenderTimer();

    // Sizes the ink frames after the target's frame: at most 2880 wide, even, at least 64.
    void setBufferSize(int width, int height);
    struct BufferSize {
        int width, height;
        bool operator==(const BufferSize&) const = default;
    };
    BufferSize bufferSize() const;

    // Renders and publishes a frame when needed; runs on the render queue.
    void render();

  private:
    struct Timer;
    static std::function<void()> tickOf(const std::shared_ptr<Timer>& timer);
    void scheduleTick(const std::shared_ptr<Timer>& timer);

    const HostClock& clock_;
    MainQueue& timers_;
    std::shared_ptr<InkStore> store_ = std::make_shared<InkStore>();
    std::atomic<std::uint64_t> lastRenderedVersion_{std::numeric_limits<std::uint64_t>::max()};
    mutable std::mutex sizeLock_;
    BufferSize bufferSize_{1920, 1080};  // guarded by sizeLock_
    std::shared_ptr<Timer> timer_;       // main thread; null while stopped
    SerialQueue renderQueue_{"Quillmarrow.PresenterInk.render"};
};

}  // namespace qm
