#pragma once

#include <QString>

#include "app/AppEnvironment.h"

namespace qm {

// The dialog's filter for a content kind: every file pattern of the MIME types under it
// ("audio" → "Audio files (*.aiff *.mp3 *.wav …)"), then every file.
QString openPanelNameFilter(const std::string& contentKind);

// The desktop's file-open dialog, modal, for the model's imports.
std::vector<std::filesystem::path> runOpenPanel(const OpenPanelRequest& request);

}  // namespace qm
