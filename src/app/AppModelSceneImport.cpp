#include "app/AppModel.h"
#include "app/ObsSceneImport.h"

// Scene collections of other programs brought into the show.

namespace qm {

void AppModel::importOBSScenes() {
    if (!env_.ports.openPanel) return;
    const auto files = env_.ports.openPanel({"application/json", false, obsScenesFolder()});
    if (files.empty()) return;
    const auto result = importOBSSceneCollection(files.front(), *this);
    appendLog(obsImportSummary(result));
    if (env_.ports.showAlert)
        env_.ports.showAlert("OBS import", obsImportSummary(result, kOBSAlertUnmappedLimit));
}

}  // namespace qm
