#pragma once

#include <filesystem>
#include <optional>

namespace qm {

// The desktop's folder chooser, modal, starting at `start`; the chosen folder or none.
std::optional<std::filesystem::path> runFolderPanel(const std::filesystem::path& start);

}  // namespace qm
