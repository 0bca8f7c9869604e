/*
 * Locates, imports and lists media files, and falls back on a usable path when a step fails.
 * Imported files get a UUID and a hyphen before their name, which `importedFileDisplayName` takes
 * off again, so the two must change together. Extension filters rely on `lowerCaseExtension`
 * giving the same form as the entries in the sets.
 */
#include "app/MediaFolders.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <unordered_set>

#include "base/AppPaths.h"
#include "base/Uuid.h"

namespace qm {

namespace fs = std::filesystem;

namespace {
fs::path resolved(const fs::path& path) {
    std::error_code error;
    // Resolves links in the part of the path that exists and normalizes the rest, so the file need
    // not exist. On an error only the text of the path is cleaned up.
    auto result = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? path.lexically_normal() : result;
}

fs::path createdFolder(const fs::path& folder) {
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder;
}

fs::path expandingTilde(const std::string& path) {
    if (path.empty() || path[0] != '~') return path;
    // Another user's home, such as "~bob/x", is not expanded and stays as written.
    if (path.size() > 1 && path[1] != '/') return path;
    const char* home = std::getenv("HOME");
    // "~/Movies" drops two characters and "~" drops one. The slash must go too, since joining an
    // absolute path would replace the home folder.
    return fs::path(home ? home : "") / fs::path(path.substr(path.size() > 1 ? 2 : 1));
}
}  // namespace

std::string lowerCaseExtension(const fs::path& path) {
    auto extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    // The cast to unsigned char matters: `tolower` is undefined for negative values, which bytes
    // of non-ASCII names can have.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

const std::set<std::string>& imageFileExtensions() {
    static const std::set<std::string> extensions{"png",  "jpg", "jpeg", "heic", "heif",
                                                  "tiff", "tif", "gif",  "bmp",  "webp"};
    return extensions;
}

const std::set<std::string>& videoFileExtensions() {
    static const std::set<std::string> extensions{"mp4", "mov", "m4v", "mkv", "webm"};
    return extensions;
}

fs::path appSupportSubfolder(std::string_view name) {
    return createdFolder(applicationSupportDirectory() / fs::path(name));
}

fs::path snapshotsFolderURL() { return appSupportSubfolder("Snapshots"); }

fs::path clipsFolderURL() { return appSupportSubfolder("Clips"); }

fs::path generatedFolderURL() { return appSupportSubfolder("Generated"); }

bool isInsideFolder(const fs::path& path, const fs::path& folder) {
    const auto file = resolved(path);
    const auto base = resolved(folder);
    auto fileComponent = file.begin();
    // Every component of the folder must match the path's component at the same place. The folder
    // itself therefore counts as inside.
    for (const auto& component : base) {
        if (component.empty()) continue;  // a trailing separator
        if (fileComponent == file.end() || *fileComponent != component) return false;
        ++fileComponent;
    }
    return true;
}

bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

fs::path importMediaFile(const fs::path& source, const fs::path& destinationFolder) {
    // Tested first, so a file imported earlier is not copied again.
    if (isInsideFolder(source, applicationSupportDirectory())) return source;
    if (!isRegularFile(source)) return source;
    // The fresh UUID keeps two files of the same name from different folders apart.
    const auto destination =
        destinationFolder / (Uuid::generate().toString() + "-" + source.filename().string());
    std::error_code error;
    fs::copy_file(source, destination, error);
    return isRegularFile(destination) ? destination : source;
}

std::string importedFileDisplayName(const fs::path& file) {
    std::string name = file.stem().string();
    constexpr std::size_t kUuidLength = 36;
    // The length must exceed 37, so at least one character of the name remains, and the first 36
    // must parse as a UUID. Other names with a hyphen at that place stay whole.
    if (name.size() > kUuidLength + 1 && name[kUuidLength] == '-' &&
        Uuid::parse(std::string_view(name).substr(0, kUuidLength))) {
        name.erase(0, kUuidLength + 1);
    }
    return name;
}

fs::path recordingsFolder(const std::string& chosenPath) {
    if (!chosenPath.empty()) {
        const auto folder = createdFolder(expandingTilde(chosenPath));
        // This also fails when the folder could not be created, so one test covers both cases.
        if (::access(folder.c_str(), W_OK) == 0) return folder;
    }
    return createdFolder(defaultMediaDirectory());
}

std::vector<fs::path> listMediaFiles(const std::vector<fs::path>& folders,
                                     const std::set<std::string>& extensions) {
    struct Entry {
        fs::path path;
        fs::file_time_type modified;
    };
    std::vector<Entry> entries;
    for (const auto& folder : folders) {
        std::error_code error;
        fs::directory_iterator it(folder, error);
        if (error) continue;
        for (; it != fs::directory_iterator(); it.increment(error)) {
            // A read error ends this folder's listing; the files found so far are kept.
            if (error) break;
            const auto& path = it->path();
            if (!extensions.count(lowerCaseExtension(path))) continue;
            std::error_code dateError;
            auto modified = fs::last_write_time(path, dateError);
            entries.push_back({path, dateError ? fs::file_time_type::min() : modified});
        }
    }
    // Sorts by the dates read above rather than asking the disk again, so the order stays
    // consistent if a file changes meanwhile.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.modified > b.modified; });
    std::vector<fs::path> files;
    for (auto& entry : entries) files.push_back(std::move(entry.path));
    return files;
}

std::vector<fs::path> mergeExistingFileURLs(const std::vector<fs::path>& first,
                                            const std::vector<fs::path>& second) {
    std::vector<fs::path> merged;
    std::unordered_set<std::string> seen;
    for (const auto* list : {&first, &second}) {
        for (const auto& url : *list) {
            // Compares by text only: "/a/./b.png" and "/a/b.png" are one file, while a symbolic
            // link and its target count as two.
            const auto standardized = url.lexically_normal();
            std::error_code error;
            if (!fs::exists(standardized, error)) continue;
            if (!seen.insert(standardized.string()).second) continue;
            // Keeps the path as the caller wrote it; the normalized form serves only for the
            // checks.
            merged.push_back(url);
        }
    }
    return merged;
}

}  // namespace qm
