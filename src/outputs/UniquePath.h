#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace qm {

// Creates the folder `parent`/`name` (and `parent` itself when missing) exclusively: when the
// name is taken, "-2", "-3" and so on are appended, so that two recordings started within one
// clock second never share a folder. Returns the folder created, or the system's reason.
tl::expected<std::filesystem::path, std::string> createUniqueDirectory(
    const std::filesystem::path& parent, std::string_view name);

// Reserves `folder`/`stem` + `extension` by creating it as an empty file exclusively, adding
// "-2", "-3" and so on to the stem on a collision. The writer then fills the reserved file.
tl::expected<std::filesystem::path, std::string> reserveUniqueFile(
    const std::filesystem::path& folder, std::string_view stem, std::string_view extension);

// Whether a writer may fill `path`: nothing is there yet, or an empty file reserved for it. A
// path that holds anything else is never replaced.
bool isFreeOrReservedFile(const std::filesystem::path& path);

}  // namespace qm
