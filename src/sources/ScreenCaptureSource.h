#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "base/Lifetime.h"
#include "base/MainQueue.h"
#include "base/SerialQueue.h"
#include "platform/capture/ScreenCaptureBackend.h"
#include "scene/BaseSource.h"
#include "sources/CaptureQuality.h"
#include "sources/ParkableSource.h"
#include "sources/ScreenCaptureTarget.h"

namespace qm {

// A display, window or application captured as a live source. Pictures arrive and are
// published on `queue_` ("Quillmarrow.ScreenCaptureSource"). `start` and `restart` may run on
// any thread, since stopping a stuck stream waits for its grab; everything else runs on the main
// thread. `lock_` guards the stream, the target and the native size, and is never held across a
// call that waits on the capture. A stream that stops by itself is restarted 3 s later (on the
// injected main queue), then every 3 s while restarting fails, for as long as the source exists.
class ScreenCaptureSource final : public BaseSource, public ParkableSource {
  public:
    using Target = ScreenCaptureTarget;

    ScreenCaptureSource(Target target, ScreenCaptureBackend& backend, MainQueue& mainQueue);
    ~ScreenCaptureSource() override;

    // Window numbers that display captures leave out (the presenter panels); main thread.
    static const std::set<std::uint32_t>& excludedWindowIDs();
    static void setExcludedWindowIDs(std::set<std::uint32_t> windowIDs);

    // Not while a restart runs.
    const Target& target() const { return target_; }
    CaptureQuality quality() const { return quality_; }
    // Only stored; `applyConfiguration` hands it to a running stream.
    void setQuality(CaptureQuality quality) { quality_ = quality; }
    // The stream settings for the target's size capped by the quality.
    StreamConfiguration makeConfiguration() const;
    // Gives a running stream the current configuration; a refusal is ignored.
    void applyConfiguration();
    // Applies `excludedWindowIDs` to a running display capture.
    void refreshExclusions();

    tl::expected<void, SourceError> start() override;
    void stop() override;
    // Stops the stream, looks the target up again and starts once more; a restart while one runs
    // is ignored.
    void restart();
    // Off air a running capture stops its stream; back on air it restarts.
    void park() override;
    void unpark() override;

  private:
    class StreamOutput;

    std::vector<CaptureWindow> excludedWindows();
    std::optional<Target> refreshedTarget(const Target& current);
    StreamConfiguration configurationFor(int nativeWidth, int nativeHeight) const;
    tl::expected<void, SourceError> startStream();
    void streamStopped(std::uint64_t streamGeneration, const CaptureError& error);
    void scheduleRestart();

    mutable std::mutex lock_;
    Target target_;  // guarded by lock_
    ScreenCaptureBackend& backend_;
    MainQueue& mainQueue_;
    std::unique_ptr<CaptureStream> stream_;  // guarded by lock_
    int nativeWidth_ = 1920;                 // guarded by lock_
    int nativeHeight_ = 1080;                // guarded by lock_
    std::atomic<bool> restartPending_{false};
    // Set by stop: a restart that falls due afterwards does nothing (a parked source stays
    // parked). Cleared by start and restart.
    std::atomic<bool> stopped_{false};
    // Bumped whenever the stream is taken out, so the end of an old stream is not taken for
    // the end of the current one.
    std::atomic<std::uint64_t> streamGeneration_{0};
    std::atomic<CaptureQuality> quality_{CaptureQuality::hd1080};
    std::atomic<bool> restarting_{false};
    Lifetime lifetime_;
    // Last, so that it is drained (stopping any stream handed to it) before the rest goes.
    SerialQueue queue_{"Quillmarrow.ScreenCaptureSource"};
};

}  // namespace qm
