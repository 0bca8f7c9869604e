#pragma once

#include <filesystem>
#include <string_view>

namespace qm {

// The application-support folder "Quillmarrow" under the XDG data home
// (~/.local/share/Quillmarrow), or the folder named by QUILLMARROW_DATA_DIR.
std::filesystem::path applicationSupportDirectory();
std::filesystem::path applicationSupportFile(std::string_view name);

// The "Quillmarrow" folder in the user's Movies folder (recordings by default), or the folder
// named by QUILLMARROW_MEDIA_DIR.
std::filesystem::path defaultMediaDirectory();

}  // namespace qm
