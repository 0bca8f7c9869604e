#include <QStringDecoder>

#include "app/AppModel.h"
#include "app/BoundedFileRead.h"
#include "app/ObsSceneImport.h"
#include "sources/OverlayStore.h"

// Scene collections of other programs and overlay pages the operator picks, brought into the show.

namespace qm {

void AppModel::importOBSScenes() {
    if (!env_.ports.openPanel) return;
    const auto files = env_.ports.openPanel({"application/json", false, obsScenesFolder()});
    if (files.empty()) return;
    const auto result = importOBSSceneCollection(files.front(), *this);
    log_.append(obsImportSummary(result));
    if (env_.ports.showAlert)
        env_.ports.showAlert("OBS import", obsImportSummary(result, kOBSAlertUnmappedLimit));
}

void AppModel::importOverlayFile() {
    if (!env_.ports.openPanel) return;
    const auto files = env_.ports.openPanel({"text/html", false, std::nullopt});
    if (files.empty()) return;
    const auto& file = files.front();
    const auto bytes = readRegularFile(file, kMaxOverlayFileBytes);
    bool stored = false;
    if (bytes) {
        // Checked as UTF-8 only; the page is stored byte for byte.
        QStringDecoder decoder(QStringDecoder::Utf8);
        [[maybe_unused]] const QString checked =
            decoder(QByteArrayView(bytes->data(), qsizetype(bytes->size())));
        stored =
            !decoder.hasError() && overlayStore_->add(file.stem().string(), *bytes).has_value();
    }
    if (!stored) log_.append("Couldn't import overlay.");
}

}  // namespace qm
