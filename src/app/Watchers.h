#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Lifetime.h"
#include "base/MainQueueTimer.h"
#include "base/SerialQueue.h"

namespace qm {

class BaseSource;
class DiskSpace;
class HostClock;
class MainQueue;
class NDIFinder;
class NDIManager;
class ScreenCaptureSource;
class SequencePool;
class SleepWakeMonitor;
class StatusStats;
class WallClock;

// The periodic and event-driven watchers started after the frame clock: the 1 s statistics tick
// (disk space every fifth), the wake observer and the 10 s watchdog that restart screen captures,
// the 5 s liveness timer that parks sources long off air, and the 2 s NDI discovery poll.
//
// Main thread only. Destroying it cancels the next firings; an NDI read still running drops its
// result.
class Watchers : public QObject {
    Q_OBJECT
  public:
    static constexpr double kStatsInterval = 1.0;
    static constexpr int kDiskEveryTicks = 5;
    static constexpr double kStalledWatchdogInterval = 10.0;
    static constexpr double kLivenessInterval = 5.0;
    static constexpr double kNDIDiscoveryInterval = 2.0;
    static constexpr double kStalledAfter = 30.0;
    static constexpr double kParkAfter = 6.0;

    // What the status figures are read from: the compositor, the recording and the streams.
    struct Figures {
        StatusStats& stats;
        std::function<double()> measuredFPS;
        // Whole seconds recorded at a host time; -1 when not recording.
        std::function<int(double hostNow)> recordingSeconds;
        // When the earliest live stream began; none when nothing is live.
        std::function<std::optional<std::chrono::system_clock::time_point>()> liveSince;
        std::function<int()> liveStreamCount;
    };
    // The sources the watchdogs look after, and what they may do to them.
    struct Studio {
        const std::vector<std::shared_ptr<BaseSource>>& sources;
        // Sources being started or restarted: neither parked nor restarted again meanwhile.
        const std::set<std::string>& startingIDs;
        // When each source was last on air (seconds since 2001).
        const std::map<std::string, double>& lastLiveAt;
        std::function<std::set<std::string>()> liveSourceIDs;
        std::function<void(BaseSource&)> parkSource;
        std::function<void(const std::shared_ptr<ScreenCaptureSource>&)> restartCapture;
        std::function<std::string(const std::string& sourceID)> displayName;
        std::function<void(const std::string&)> log;
    };
    struct Ports {
        const HostClock& hostClock;
        const WallClock& wallClock;
        MainQueue& mainQueue;
        SequencePool& idleQueues;              // runs the NDI look-ups; outlives the watchers
        std::shared_ptr<DiskSpace> diskSpace;  // the home volume when absent
        std::shared_ptr<SleepWakeMonitor> sleepWake;
        NDIManager* ndi = nullptr;  // no discovery when absent
    };

    Watchers(Figures figures, Studio studio, Ports ports);
    ~Watchers() override;
    Watchers(const Watchers&) = delete;
    Watchers& operator=(const Watchers&) = delete;

    void startStatsTimer();
    void startWatchdogs();
    void startNDIDiscovery();

    // The timers' handlers.
    void updateStatusStats();
    void updateDiskFree();
    void restartCaptureAfterWake();
    void restartStalledSources();
    void updateSourceLiveness();

    // NDI sources seen on the network, sorted.
    const std::vector<std::string>& ndiSourceNames() const { return ndiSourceNames_; }

  signals:
    void ndiSourceNamesChanged();

  private:
    // A timer whose first tick comes one interval from now.
    std::unique_ptr<MainQueueTimer> startTimer(double interval, std::function<void()> tick);
    void pollNDISources();
    void publishNDISourceNames(std::vector<std::string> names);

    Figures figures_;
    Studio studio_;
    Ports ports_;
    std::unique_ptr<MainQueueTimer> statsTimer_;
    int statsTick_ = 0;
    std::unique_ptr<MainQueueTimer> stalledWatchdog_;
    std::unique_ptr<MainQueueTimer> livenessTimer_;
    std::shared_ptr<NDIFinder> ndiFinder_;
    std::unique_ptr<MainQueueTimer> ndiFindTimer_;
    std::vector<std::string> ndiSourceNames_;
    Lifetime lifetime_;
    // Last: drained before the rest goes; its work holds only what it captured and the token.
    SerialQueue ndiFindQueue_;
};

}  // namespace qm
