#pragma once

#include <filesystem>
#include <vector>

#include "base/Uuid.h"

namespace qm {

class Settings;

inline constexpr std::string_view kDeckLayoutsMigratedKey = "Quillmarrow.deckLayoutsMigrated";
inline constexpr std::string_view kEmbeddedVerticalMigratedKey =
    "Quillmarrow.embeddedVerticalMigrated";

// Converts the layout files of older versions in `folder`, each conversion once per user
// (recorded in the settings): the shared libraries are copied to every show's own files, then
// each show's separate vertical layouts are embedded as 9:16 designs. File errors are silent; a
// shared library that does not decode is kept aside instead of copied, and a show's layouts file
// that does not decode is kept aside before it is rewritten.
void runOneTimeLayoutMigrations(const std::filesystem::path& folder,
                                const std::vector<Uuid>& deckIDs, Settings& settings);

}  // namespace qm
