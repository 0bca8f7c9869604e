#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The media folders of the application-support folder, the copy-on-import rule and the media
// lists. Plain file-system work on the caller's thread; nothing is cached.

// Lower-case extensions without the dot.
std::string lowerCaseExtension(const std::filesystem::path& path);
const std::set<std::string>& imageFileExtensions();
const std::set<std::string>& videoFileExtensions();

// The folder `name` in the application-support folder, created when missing (a failure to create
// is ignored and the path returned all the same).
std::filesystem::path appSupportSubfolder(std::string_view name);
std::filesystem::path snapshotsFolderURL();
std::filesystem::path clipsFolderURL();
std::filesystem::path generatedFolderURL();

// True when `path` lies in `folder` or below it, comparing whole path components after resolving
// symbolic links, so "…/Quillmarrow-old/x" is not inside "…/Quillmarrow".
bool isInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

// True for a regular file, after following symbolic links: the only kind of file the studio
// copies, decodes or hands to a source (a FIFO or a device would hang a decoder).
bool isRegularFile(const std::filesystem::path& path);

// The file to use for `source`: itself when it already lies in the application-support folder,
// else a copy "<UUID>-<file name>" in `destinationFolder`; the source itself when the copy fails.
std::filesystem::path importMediaFile(const std::filesystem::path& source,
                                      const std::filesystem::path& destinationFolder);

// The name shown for a file in use: its name without the extension, and without the "<UUID>-"
// that the copy on import put before it.
std::string importedFileDisplayName(const std::filesystem::path& file);

// The chosen recordings folder ("~" expanded), created, when it is writable; else the default
// media folder, created.
std::filesystem::path recordingsFolder(const std::string& chosenPath);

// The files directly inside `folders` whose lower-case extension is in `extensions`, newest
// first (an unreadable date counts as the oldest; equal dates keep the folder order).
std::vector<std::filesystem::path> listMediaFiles(const std::vector<std::filesystem::path>& folders,
                                                  const std::set<std::string>& extensions);

// `first` then `second`, without files that no longer exist and without repeats.
std::vector<std::filesystem::path> mergeExistingFileURLs(
    const std::vector<std::filesystem::path>& first,
    const std::vector<std::filesystem::path>& second);

}  // namespace qm
