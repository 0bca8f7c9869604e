#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "base/MainQueue.h"
#include "base/SerialQueue.h"
#include "platform/gpu/GpuPixelBufferPool.h"
#include "scene/BaseSource.h"
#include "scene/TransitionSource.h"
#include "sources/ParkableSource.h"
#include "sources/ReplayableSource.h"
#include "sources/Text3DConfig.h"
#include "sources/Text3DMotion.h"

namespace qm {

class GpuContext;
class HostClock;
class Text3DRenderer;

// Extruded, lit 3D text rendered offscreen into 1280 × 720 frames with a transparent background.
// While running, a tick every 1/60 s (timed on the main queue, run on the source's own queue
// "Quillmarrow.Text3D") renders when something moves — the spin, a preset, a pose — and
// otherwise once per change. Every frame goes into a buffer of a small pool that nothing draws
// into while it is published; the compositor waits on the buffer's fence before sampling it.
//
// Threads: `setConfig` on the main thread; `start`, `stop`, `park` and `unpark` on any thread,
// serialised by `timerLock_`; `replay`, `setPose` and `releasePose` on any thread, applied on
// the queue. The configuration is copied whole under `configLock_`; everything else the ticks
// use lives on the queue. Made only through `make` (the timer holds the source weakly).
class Text3DSource final : public BaseSource,
                           public ParkableSource,
                           public ReplayableSource,
                           public TransitionSource,
                           public std::enable_shared_from_this<Text3DSource> {
  public:
    static constexpr double kTickSeconds = 1.0 / 60;
    static constexpr double kPoseLapseSeconds = 0.3;

    // Builds and renders nothing: the first tick does.
    static std::shared_ptr<Text3DSource> make(std::string id, std::string displayName,
                                              Text3DConfig config, const HostClock& clock,
                                              MainQueue& mainQueue, GpuContext& gpu);
    ~Text3DSource() override;

    Text3DConfig config() const;
    // Stores the value and queues a rebuild for the next tick, then notifies.
    void setConfig(Text3DConfig config);
    void setOnConfigChange(std::function<void()> callback) {
        onConfigChange_ = std::move(callback);
    }

    tl::expected<void, SourceError> start() override;
    void stop() override;
    // Stops the ticks of a running source, keeping it running and its frame published.
    void park() override;
    // Resumes the ticks of a parked source and renders once at once.
    void unpark() override;
    bool isParked() const;

    // Restarts the preset from its pop-in.
    void replay() override;
    // A pose replaces the tilt and spin (a preset wins over it); unheld, it lapses 0.3 s after
    // its last update.
    void setPose(double yawDeg, double pitchDeg, bool held) override;
    void releasePose();

    void wakeForTransition() override;
    bool acceptsPose() const override { return true; }

    // Runs one tick on the queue and waits for it: what the timer does every 1/60 s.
    void tick();
    // Returns once the work queued on the source's queue so far has run.
    void waitForQueue();

  private:
    Text3DSource(std::string id, std::string displayName, Text3DConfig config,
                 const HostClock& clock, MainQueue& mainQueue, GpuContext& gpu);

    // Timer, under timerLock_.
    void startTimerLocked();
    void cancelTimerLocked();
    void onTimer();

    // On the queue.
    void tickOnQueue();
    void buildScene();
    bool render(const Text3DConfig& config, bool animated, double now);
    bool poseActive(double now) const;

    const HostClock& clock_;
    MainQueue& mainQueue_;
    GpuContext& gpu_;
    std::function<void()> onConfigChange_;  // main thread

    mutable std::mutex configLock_;
    Text3DConfig config_;  // guarded by configLock_

    mutable std::mutex timerLock_;
    bool timerActive_ = false;         // guarded by timerLock_
    MainQueue::Token timerToken_ = 0;  // guarded by timerLock_

    std::atomic<bool> rebuildQueued_{true};
    std::atomic<bool> lastStaticRender_{false};
    std::atomic<bool> tickQueued_{false};  // one tick waits on the queue at most

    // Queue only.
    std::unique_ptr<Text3DRenderer> renderer_;
    GpuPixelBufferPoolRef pool_;
    QVector3D centre_;
    double cameraDistance_ = 40;
    NodePose node_;
    const double startTime_;
    double animStart_;
    bool animFinishedRendered_ = false;
    double poseYawDeg_ = 0;
    double posePitchDeg_ = 0;
    double poseAt_ = 0;
    bool poseHeld_ = false;

    // Last: destroyed first, so queued work still finds every member above.
    SerialQueue queue_{"Quillmarrow.Text3D"};
};

}  // namespace qm
