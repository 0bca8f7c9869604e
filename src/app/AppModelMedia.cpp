#include "app/AppModel.h"
#include "app/LocalTime.h"
#include "app/MediaFolders.h"
#include "outputs/UniquePath.h"

// The model's media folders.

namespace qm {

namespace fs = std::filesystem;

fs::path AppModel::appSupportSubfolderURL(std::string_view name) {
    return appSupportSubfolder(name);
}

fs::path AppModel::snapshotsFolderURL() { return appSupportSubfolder("Snapshots"); }

fs::path AppModel::clipsFolderURL() { return clipsFolder(); }

fs::path AppModel::generatedFolderURL() { return appSupportSubfolder("Generated"); }

fs::path AppModel::importMediaFile(const fs::path& file, const fs::path& destinationFolder) {
    return qm::importMediaFile(file, destinationFolder);
}

QDateTime AppModel::localNow() const { return localDateTime(env_.wallClock); }

void AppModel::removeUnfinishedSaves() {
    removeLeftoverPartialFiles(clipsFolderURL());
    removeLeftoverPartialFiles(appSupportSubfolderURL("Replays"));
}

}  // namespace qm
