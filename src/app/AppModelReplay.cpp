#include <system_error>

#include "app/AppModel.h"
#include "outputs/RecordingNames.h"
#include "outputs/ReplayBuffer.h"
#include "outputs/UniquePath.h"

// Saving the rolling replay to the "Replays" folder as a clip of the show.

namespace qm {

namespace fs = std::filesystem;

void AppModel::saveReplay() {
    if (!prefs_.replayEnabled) {
        appendLog("Replay buffer is off — enable it in Settings → General.");
        return;
    }
    // Reserved, so two saves within one second never share a name.
    const auto file =
        reserveUniqueFile(appSupportSubfolderURL("Replays"), replayFileStem(localNow()), ".mov");
    if (!file) {
        appendLog("Replay save failed: " + file.error());
        return;
    }
    appendLog("Saving replay…");
    replay_->save(*file, lifetime_.guard([this, reserved = *file](std::optional<fs::path> saved) {
        replaySaveFinished(saved, reserved);
    }));
}

void AppModel::replaySaveFinished(const std::optional<fs::path>& file, const fs::path& reserved) {
    if (!file) {
        // The reservation stays empty when nothing was written; it is no replay.
        std::error_code error;
        if (fs::is_regular_file(reserved, error) && fs::file_size(reserved, error) == 0)
            fs::remove(reserved, error);
        appendLog("Replay save failed (buffer may still be filling).");
        return;
    }
    addClipSource(*file);
    appendLog("Replay saved: " + file->filename().string());
}

}  // namespace qm
