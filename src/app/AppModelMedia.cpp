#include "app/AppModel.h"
#include "app/LocalTime.h"
#include "app/MediaFolders.h"
#include "outputs/UniquePath.h"

// The model's media folders.

namespace qm {

namespace fs = std::filesystem;

QDateTime AppModel::localNow() const { return localDateTime(env_.wallClock); }

void AppModel::removeUnfinishedSaves() {
    removeLeftoverPartialFiles(clipsFolderURL());
    removeLeftoverPartialFiles(appSupportSubfolder("Replays"));
}

}  // namespace qm
