#include "outputs/UniquePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>

namespace qm {

namespace {

constexpr int maxAttempts = 10000;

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
    return firstFree(parent, name, "", [](const std::filesystem::path& path) {
        return ::mkdir(path.c_str(), 0755) == 0 ? 0 : errno;
    });
}

tl::expected<std::filesystem::path, std::string> reserveUniqueFile(
    const std::filesystem::path& folder, std::string_view stem, std::string_view extension) {
    return firstFree(folder, stem, extension, [](const std::filesystem::path& path) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return errno;
        ::close(fd);
        return 0;
    });
}

bool isFreeOrReservedFile(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) return true;
    return status.type() == std::filesystem::file_type::regular &&
           std::filesystem::file_size(path, error) == 0 && !error;
}

}  // namespace qm
