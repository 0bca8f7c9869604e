/*
 * Runs the periodic upkeep of the status figures, the screen captures and the NDI source list.
 * Each start method arms its own timers, whose ticks read and act through the callbacks in
 * figures_ and studio_. The NDI poll alone leaves the main thread: it reads on ndiFindQueue_ and
 * posts the names back under the lifetime token.
 */
#include "app/Watchers.h"

#include <algorithm>

#include "app/StatusStats.h"
#include "app/ports/DiskSpace.h"
#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "base/ReferenceDate.h"
#include "base/WallClock.h"
#include "platform/power/SleepWakeMonitor.h"
#include "scene/BaseSource.h"
#include "sources/NDIFinder.h"
#include "sources/ScreenCaptureSource.h"

namespace qm {

// The queue reads idleQueues from ports_, which is declared earlier and so already filled.
Watchers::Watchers(Figures figures, Studio studio, Ports ports)
    : figures_(std::move(figures)),
      studio_(std::move(studio)),
      ports_(std::move(ports)),
      ndiFindQueue_("Quillmarrow.NDIFind", ports_.idleQueues) {}

// Ends the token before members are destroyed, so guarded callbacks still waiting do nothing.
Watchers::~Watchers() { lifetime_.end(); }

std::unique_ptr<MainQueueTimer> Watchers::startTimer(double interval, std::function<void()> tick) {
    auto timer = std::make_unique<MainQueueTimer>(ports_.mainQueue, ports_.hostClock);
    timer->start(interval, std::move(tick), MainQueueTimer::FirstTick::afterInterval);
    return timer;
}

// Reads the disk at once, since the ticks would not do so until the fifth.
void Watchers::startStatsTimer() {
    updateDiskFree();
    statsTimer_ = startTimer(kStatsInterval, [this] { updateStatusStats(); });
}

void Watchers::startWatchdogs() {
    if (ports_.sleepWake)
        ports_.sleepWake->setWakeHandler(lifetime_.guard([this] { restartCaptureAfterWake(); }));
    stalledWatchdog_ = startTimer(kStalledWatchdogInterval, [this] { restartStalledSources(); });
    livenessTimer_ = startTimer(kLivenessInterval, [this] { updateSourceLiveness(); });
}

void Watchers::startNDIDiscovery() {
    if (ports_.ndi) ndiFinder_ = NDIFinder::create(*ports_.ndi);
    if (!ndiFinder_) return;
    ndiFindTimer_ = startTimer(kNDIDiscoveryInterval, [this] { pollNDISources(); });
}

void Watchers::pollNDISources() {
    // The task holds its own share of the finder and takes the queue by reference, so it touches
    // no member off the main thread.
    ndiFindQueue_.async(
        [finder = ndiFinder_, alive = lifetime_.token(), this, &mainQueue = ports_.mainQueue] {
            auto names = finder->currentSourceNames();
            std::sort(names.begin(), names.end());
            // The read holds only the token: watchers gone by then drop the result.
            mainQueue.post(alive.guard([this, names = std::move(names)]() mutable {
                publishNDISourceNames(std::move(names));
            }));
        });
}

void Watchers::publishNDISourceNames(std::vector<std::string> names) {
    // Both lists are sorted, so the same sources found in another order raise no signal.
    if (names == ndiSourceNames_) return;
    ndiSourceNames_ = std::move(names);
    emit ndiSourceNamesChanged();
}

void Watchers::updateStatusStats() {
    auto& stats = figures_.stats;
    stats.setFps(status_figures::roundedFPS(figures_.measuredFPS()));
    stats.setRecordingSeconds(figures_.recordingSeconds(ports_.hostClock.now()));
    std::optional<double> liveSince;
    if (const auto since = figures_.liveSince()) liveSince = secondsSinceReferenceDate(*since);
    stats.setLiveSeconds(status_figures::liveSeconds(liveSince, ports_.wallClock.now()));
    stats.setLiveStreamCount(figures_.liveStreamCount());
    // Counts before testing, so ticks 5, 10 and so on read the disk.
    if (++statsTick_ % kDiskEveryTicks == 0) updateDiskFree();
}

void Watchers::updateDiskFree() {
    HomeVolumeDiskSpace home;
    DiskSpace& disk = ports_.diskSpace ? *ports_.diskSpace : home;
    // A failed reading leaves the last percentage standing.
    if (const auto percent = status_figures::diskFreePercent(disk.homeVolume()))
        figures_.stats.setDiskFreePercent(*percent);
}

void Watchers::restartCaptureAfterWake() {
    for (const auto& source : studio_.sources) {
        auto screen = std::dynamic_pointer_cast<ScreenCaptureSource>(source);
        // A capture that was not running stays stopped after a wake.
        if (screen && screen->isRunning()) studio_.restartCapture(screen);
    }
}

// Frame times are the capture's host-clock presentation times, so a change of the wall clock
// neither fakes nor hides a stall.
void Watchers::restartStalledSources() {
    const double now = ports_.hostClock.now();
    for (const auto& source : studio_.sources) {
        auto screen = std::dynamic_pointer_cast<ScreenCaptureSource>(source);
        if (!screen || !screen->isRunning()) continue;
        const auto last = screen->latestFrame();
        // A capture without a first frame is not judged. A gap of exactly 30 s passes; 31 s
        // restarts.
        if (!last || now - last->presentationTime <= kStalledAfter) continue;
        studio_.log("“" + studio_.displayName(screen->id()) +
                    "” stalled — restarting the capture.");
        studio_.restartCapture(screen);
    }
}

void Watchers::updateSourceLiveness() {
    const auto live = studio_.liveSourceIDs();
    const double now = ports_.wallClock.now();
    // The loop walks the studio's own list, so parkSource must not add or remove entries.
    for (const auto& source : studio_.sources) {
        if (live.count(source->id()) || studio_.startingIDs.count(source->id())) continue;
        const auto seen = studio_.lastLiveAt.find(source->id());
        // A source with no recorded time on air is parked at the first check. Otherwise 5 s off
        // air keeps it and 7 s parks it.
        if (seen == studio_.lastLiveAt.end() || now - seen->second > kParkAfter)
            studio_.parkSource(*source);
    }
}

}  // namespace qm
