/*
 * Removes leftover partial files from the clips and replays folders, leaving the choice of files
 * to removeLeftoverPartialFiles.
 */
#include "app/AppModel.h"
#include "app/MediaFolders.h"
#include "outputs/UniquePath.h"

// The model's media folders.

namespace qm {

namespace fs = std::filesystem;

void AppModel::removeUnfinishedSaves() {
    removeLeftoverPartialFiles(clipsFolderURL());
    removeLeftoverPartialFiles(appSupportSubfolder("Replays"));
}

}  // namespace qm
