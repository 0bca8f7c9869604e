/*
 * Claims file and folder names without ever replacing what is there. The search in firstFree tries
 * numbered candidates and lets the creating or renaming system call decide, since a name checked
 * first could be taken before it is used. A partial file goes through reservePartialFile, the
 * writer, then publishPartialFile, which looks for another name if the destination was taken
 * meanwhile. Internal helpers return 0 or an errno value, and EEXIST is what makes the search go
 * on.
 */
#include "outputs/UniquePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <system_error>

namespace qm {

namespace {

// Bounds the search, so a folder full of taken names ends in an error.
constexpr int maxAttempts = 10000;
constexpr std::string_view partialSuffix = ".partial";

// "/m/take.mov" gives "/m/.take.mov.partial". Staying in the same folder lets publishing be a
// rename rather than a copy.
std::filesystem::path partialPathFor(const std::filesystem::path& destination) {
    return destination.parent_path() /
           ("." + destination.filename().string() + std::string(partialSuffix));
}

int createExclusively(const std::filesystem::path& path) {
    // O_EXCL makes the check and the creation one step, and refuses a symbolic link even when it
    // points nowhere.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

// rename(2) without replacing `to`; a hard link and an unlink where the file system has no such
// rename.
int renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These two mean that the flag or the call is not supported; any other error, EEXIST included,
    // is the real answer.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // link also fails with EEXIST on a taken name, so the fallback keeps the no-replace rule. The
    // file has its new name before the old one is removed.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

// Attempt 1 leaves the name plain; attempt 2 gives "take-2".
std::string withSuffix(std::string_view base, int attempt) {
    std::string name(base);
    if (attempt > 1) name += "-" + std::to_string(attempt);
    return name;
}

// Calls `create` with each candidate until it succeeds or fails for another reason than
// "exists".
tl::expected<std::filesystem::path, std::string> firstFree(
    const std::filesystem::path& folder, std::string_view stem, std::string_view extension,
    const std::function<int(const std::filesystem::path&)>& create) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return tl::unexpected(folder.string() + ": " + error.message());
    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        // The number goes before the extension: "take-2.wav", not "take.wav-2".
        const auto candidate = folder / (withSuffix(stem, attempt) + std::string(extension));
        const int rc = create(candidate);
        if (rc == 0) return candidate;
        if (rc != EEXIST) return tl::unexpected(candidate.string() + ": " + std::strerror(rc));
    }
    return tl::unexpected(folder.string() + ": no free name for " + std::string(stem));
}

}  // namespace

tl::expected<std::filesystem::path, std::string> createUniqueDirectory(
    const std::filesystem::path& parent, std::string_view name) {
    // The extension is empty, so a dot in the folder's name is not split: "a.b" becomes "a.b-2".
    return firstFree(parent, name, "", [](const std::filesystem::path& path) {
        return ::mkdir(path.c_str(), 0755) == 0 ? 0 : errno;
    });
}

tl::expected<std::filesystem::path, std::string> reserveUniqueFile(
    const std::filesystem::path& folder, std::string_view stem, std::string_view extension) {
    return firstFree(folder, stem, extension, createExclusively);
}

bool isFreeOrReservedFile(const std::filesystem::path& path) {
    std::error_code error;
    // Does not follow links, so a symbolic link counts as taken whatever it points to. A status
    // that cannot be read gives false as well.
    const auto status = std::filesystem::symlink_status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) return true;
    return status.type() == std::filesystem::file_type::regular &&
           std::filesystem::file_size(path, error) == 0 && !error;
}

tl::expected<PartialFile, std::string> reservePartialFile(const std::filesystem::path& folder,
                                                          std::string_view stem,
                                                          std::string_view extension) {
    auto destination =
        firstFree(folder, stem, extension, [](const std::filesystem::path& candidate) {
            std::error_code error;
            // The destination is only checked, not created, so it can still be taken before
            // publishing. Reporting EEXIST sends firstFree on to the next number.
            if (std::filesystem::symlink_status(candidate, error).type() !=
                std::filesystem::file_type::not_found)
                return EEXIST;
            return createExclusively(partialPathFor(candidate));
        });
    if (!destination) return tl::unexpected(destination.error());
    // Keeps the stem without its number, so a later search in publishPartialFile counts from
    // "take" again and does not produce "take-2-2".
    return PartialFile{partialPathFor(*destination), *destination, std::string(stem),
                       std::string(extension)};
}

// Here the stem comes from the destination itself: for "take-2.mov" it is "take-2", and a
// collision on publishing leads to "take-2-2.mov".
PartialFile partialFileFor(const std::filesystem::path& destination) {
    return {partialPathFor(destination), destination, destination.stem().string(),
            destination.extension().string()};
}

tl::expected<std::filesystem::path, std::string> publishPartialFile(const PartialFile& file) {
    // After any failure the search repeats the rename, so a cause other than a taken name is
    // returned from there.
    if (renameWithoutReplacing(file.partial, file.destination) == 0) return file.destination;
    return firstFree(file.destination.parent_path(), file.stem, file.extension,
                     [&](const std::filesystem::path& candidate) {
                         return renameWithoutReplacing(file.partial, candidate);
                     });
}

// Matches by name alone and cannot tell a leftover from a partial file still being written, so it
// must not run while a save is under way in the folder.
void removeLeftoverPartialFiles(const std::filesystem::path& folder) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Needs at least one character between the dot and the suffix: ".x.partial" matches,
        // ".partial" does not.
        if (name.size() > 1 + partialSuffix.size() && name.front() == '.' &&
            name.ends_with(partialSuffix) && it->is_regular_file(error)) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

}  // namespace qm
