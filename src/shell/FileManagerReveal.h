#pragma once

#include <filesystem>

namespace qm {

// Shows `item` selected in the desktop's file manager (the FileManager1 service on the session
// bus); where no file manager answers, opens the folder that holds it.
void revealInFileManager(const std::filesystem::path& item);

}  // namespace qm
