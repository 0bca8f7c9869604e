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

// A movie written under a hidden name beside the one it gets when complete, so that the media
// lists never show an unfinished file: `folder`/".<destination's name>.partial".
struct PartialFile {
    std::filesystem::path partial;      // created empty and exclusively, for the writer to fill
    std::filesystem::path destination;  // free when reserved
    std::string stem;
    std::string extension;
};

// The partial file of `destination`, nothing created.
PartialFile partialFileFor(const std::filesystem::path& destination);

// Reserves the partial file of the first free `folder`/`stem` + `extension` ("-2", "-3" and so
// on added to the stem while that name or its partial is taken).
tl::expected<PartialFile, std::string> reservePartialFile(const std::filesystem::path& folder,
                                                          std::string_view stem,
                                                          std::string_view extension);

// Renames the written partial file to its destination, or to the next free name when another
// file took it meanwhile; never replaces a file. Returns the name it now has.
tl::expected<std::filesystem::path, std::string> publishPartialFile(const PartialFile& file);

// Removes the partial files directly in `folder`: what saves killed before the end left there.
void removeLeftoverPartialFiles(const std::filesystem::path& folder);

}  // namespace qm
