#pragma once

#include <QFileDialog>
#include <QString>
#include <memory>

#include "app/AppEnvironment.h"

namespace qm {

// The dialog's filter for a content kind: every file pattern of the MIME types under it
// ("audio" → "Audio files (*.aiff *.mp3 *.wav …)"), or of the one type it names
// ("application/json" → "JSON files (*.json)").
QString openPanelNameFilter(const std::string& contentKind);

// The dialog for `request`, not shown yet: it opens in the start folder when that is a folder.
std::unique_ptr<QFileDialog> makeOpenPanel(const OpenPanelRequest& request, QWidget* parent);

// The desktop's file-open dialog, modal, for the model's imports.
std::vector<std::filesystem::path> runOpenPanel(const OpenPanelRequest& request);

}  // namespace qm
