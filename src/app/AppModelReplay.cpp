#include "app/AppModel.h"
#include "outputs/RecordingNames.h"
#include "outputs/ReplayBuffer.h"
#include "outputs/UniquePath.h"

// Saving the rolling replay to the "Replays" folder as a clip of the show.

namespace qm {

namespace fs = std::filesystem;

void AppModel::saveReplay() {
    if (!settings_->replayEnabled()) {
        appendLog("Replay buffer is off — enable it in Settings → General.");
        return;
    }
    // Reserved, so two saves within one second never share a name.
    const auto file =
        reservePartialFile(appSupportSubfolderURL("Replays"), replayFileStem(localNow()), ".mov");
    if (!file) {
        appendLog("Replay save failed: " + file.error());
        return;
    }
    appendLog("Saving replay…");
    replay_->save(*file, lifetime_.guard(
                             [this](std::optional<fs::path> saved) { replaySaveFinished(saved); }));
}

void AppModel::replaySaveFinished(const std::optional<fs::path>& file) {
    if (!file) {
        appendLog("Replay save failed (buffer may still be filling).");
        return;
    }
    library_->addClipSource(*file);
    appendLog("Replay saved: " + file->filename().string());
}

}  // namespace qm
