#include "app/AppModel.h"
#include "sources/ScreenCaptureSource.h"

// How the watchdogs restart a screen capture, and the Delete-key monitor's step; the watchers
// themselves are in Watchers.

namespace qm {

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

// The key filter is installed by the shell with the Delete-key handling of the sources work.
void AppModel::installDeleteKeyMonitor() {}

}  // namespace qm
