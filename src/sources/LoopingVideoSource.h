#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/HostClock.h"
#include "base/Lifetime.h"
#include "base/MainQueue.h"
#include "base/MainQueueTimer.h"
#include "base/SerialQueue.h"
#include "scene/BaseSource.h"
#include "scene/TransitionSource.h"
#include "sources/MoviePlayer.h"
#include "sources/ParkableSource.h"

namespace qm {

// A movie file played silently in an endless loop, optionally within a trim range, publishing
// its newest picture thirty times a second. start runs on a background thread; stop, setTrim,
// park and unpark on the main thread. The pump ticks on the main queue and pulls the frame on
// "Quillmarrow.LoopSource"; the item-end loop runs on the player's decode thread and the
// trim-end loop on the main queue. The trim is kept in atomics because the decode thread reads it.
class LoopingVideoSource final : public BaseSource, public ParkableSource, public TransitionSource {
  public:
    using TrimChanged = std::function<void(double start, std::optional<double> end)>;

    static constexpr double kMinimumRange = 0.1;
    static constexpr double kPumpInterval = 1.0 / 30;

    LoopingVideoSource(std::string id, std::string displayName, std::filesystem::path fileURL,
                       const HostClock& clock, MainQueue& mainQueue);
    ~LoopingVideoSource() override;

    const std::filesystem::path& fileURL() const { return fileURL_; }
    MoviePlayer& player() { return player_; }
    const MoviePlayer& player() const { return player_; }
    double trimStart() const { return trimStart_.load(); }
    std::optional<double> trimEnd() const;
    // Told every committed trim, synchronously on the caller's thread.
    void setOnTrimChanged(TrimChanged handler) { onTrimChanged_ = std::move(handler); }

    // Never fails: an unreadable file gives a running source without frames.
    tl::expected<void, SourceError> start() override;
    void stop() override;
    void setTrim(double start, std::optional<double> end);
    void park() override;
    void unpark() override;

    void wakeForTransition() override { unpark(); }
    bool acceptsPose() const override { return false; }
    void setPose(double, double, bool) override {}

  private:
    void startPump();
    void pumpFrame();
    void installBoundaryObserver();
    void loopFromTrimEnd();
    void loopFromItemEnd();

    const std::filesystem::path fileURL_;
    const HostClock& clock_;
    std::atomic<double> trimStart_{0};
    std::atomic<double> trimEnd_;  // NaN: no out point
    TrimChanged onTrimChanged_;    // main thread
    Lifetime lifetime_;
    MoviePlayer player_;
    MainQueueTimer pump_;
    SerialQueue pumpQueue_{"Quillmarrow.LoopSource"};  // last: drained before the rest goes
};

}  // namespace qm
