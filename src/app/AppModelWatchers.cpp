#include "app/AppModel.h"
#include "app/ports/DiskSpace.h"
#include "base/ReferenceDate.h"
#include "base/WallClock.h"
#include "outputs/StreamingEngine.h"
#include "platform/power/SleepWakeMonitor.h"
#include "render/CompositorEngine.h"
#include "scene/BaseSource.h"
#include "sources/NDIFinder.h"
#include "sources/ScreenCaptureSource.h"

// The periodic and event-driven watchers started after the frame clock. They live as long as
// the model; destroying it cancels their next firing.

namespace qm {

std::unique_ptr<MainQueueTimer> AppModel::startTimer(double interval, std::function<void()> tick) {
    auto timer = std::make_unique<MainQueueTimer>(env_.mainQueue, env_.hostClock);
    timer->start(interval, std::move(tick), MainQueueTimer::FirstTick::afterInterval);
    return timer;
}

void AppModel::startStatsTimer() {
    updateDiskFree();
    statsTimer_ = startTimer(kStatsInterval, [this] { updateStatusStats(); });
}

void AppModel::startWatchdogs() {
    if (env_.ports.sleepWake) {
        env_.ports.sleepWake->setWakeHandler(
            lifetime_.guard([this] { restartCaptureAfterWake(); }));
    }
    stalledWatchdog_ = startTimer(kStalledWatchdogInterval, [this] { restartStalledSources(); });
    livenessTimer_ = startTimer(kLivenessInterval, [this] { updateSourceLiveness(); });
}

// The key filter is installed by the shell with the Delete-key handling of the sources work.
void AppModel::installDeleteKeyMonitor() {}

void AppModel::startNDIDiscovery() {
    if (env_.ports.ndi) ndiFinder_ = NDIFinder::create(*env_.ports.ndi);
    if (!ndiFinder_) return;
    ndiFindTimer_ = startTimer(kNDIDiscoveryInterval, [this] { pollNDISources(); });
}

void AppModel::pollNDISources() {
    ndiFindQueue_.async(
        [finder = ndiFinder_, alive = lifetime_.token(), this, &mainQueue = env_.mainQueue] {
            auto names = finder->currentSourceNames();
            std::sort(names.begin(), names.end());
            // The read holds only the token: a model gone by then drops the result.
            mainQueue.post(alive.guard([this, names = std::move(names)]() mutable {
                publishNDISourceNames(std::move(names));
            }));
        });
}

void AppModel::publishNDISourceNames(std::vector<std::string> names) {
    if (names == ndiSourceNames_) return;
    ndiSourceNames_ = std::move(names);
    emit ndiSourceNamesChanged();
}

void AppModel::updateStatusStats() {
    stats_.setFps(status_figures::roundedFPS(engine_->measuredFPS()));
    const double now = env_.hostClock.now();
    stats_.setRecordingSeconds(recording_->recordingSeconds(now));
    std::optional<double> liveSince;
    if (const auto since = streaming_->liveSince()) liveSince = secondsSinceReferenceDate(*since);
    stats_.setLiveSeconds(status_figures::liveSeconds(liveSince, env_.wallClock.now()));
    stats_.setLiveStreamCount(streaming_->liveCount());
    if (++statsTick_ % kDiskEveryTicks == 0) updateDiskFree();
}

void AppModel::updateDiskFree() {
    HomeVolumeDiskSpace home;
    DiskSpace& disk = env_.ports.diskSpace ? *env_.ports.diskSpace : home;
    if (const auto percent = status_figures::diskFreePercent(disk.homeVolume()))
        stats_.setDiskFreePercent(*percent);
}

// A restart counts as a start: asking again while one waits or runs does nothing, and the
// capture is not parked meanwhile.
void AppModel::restartCaptureInBackground(const std::shared_ptr<ScreenCaptureSource>& screen) {
    if (!startingIDs_.insert(screen->id()).second) return;
    captureRestartQueue_.async(
        [screen, alive = lifetime_.token(), this, &mainQueue = env_.mainQueue] {
            screen->restart();
            mainQueue.post(alive.guard([this, id = screen->id()] { startingIDs_.erase(id); }));
        });
}

void AppModel::restartCaptureAfterWake() {
    for (const auto& source : sources_) {
        auto screen = std::dynamic_pointer_cast<ScreenCaptureSource>(source);
        if (screen && screen->isRunning()) restartCaptureInBackground(screen);
    }
}

// Frame times are the capture's host-clock presentation times, so a change of the wall clock
// neither fakes nor hides a stall.
void AppModel::restartStalledSources() {
    const double now = env_.hostClock.now();
    for (const auto& source : sources_) {
        auto screen = std::dynamic_pointer_cast<ScreenCaptureSource>(source);
        if (!screen || !screen->isRunning()) continue;
        const auto last = screen->latestFrame();
        if (!last || now - last->presentationTime <= kStalledAfter) continue;
        appendLog("“" + displayNameForSource(screen->id()) + "” stalled — restarting the capture.");
        restartCaptureInBackground(screen);
    }
}

void AppModel::updateSourceLiveness() {
    const auto live = liveSourceIDs();
    const double now = env_.wallClock.now();
    for (const auto& source : sources_) {
        if (live.count(source->id()) || startingIDs_.count(source->id())) continue;
        const auto seen = lastLiveAt_.find(source->id());
        if (seen == lastLiveAt_.end() || now - seen->second > kParkAfter) parkSource(*source);
    }
}

}  // namespace qm
