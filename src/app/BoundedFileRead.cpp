/*
 * Opens a file, checks its type through the open descriptor, then reads it in chunks up to a
 * limit.
 */
#include "app/BoundedFileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qm {

tl::expected<std::string, FileReadRefusal> readRegularFile(const std::filesystem::path& file,
                                                           std::size_t maxBytes) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before fstat can
    // refuse it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return tl::unexpected(FileReadRefusal::cannotRead);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0) return tl::unexpected(FileReadRefusal::cannotRead);
    if (!S_ISREG(status.st_mode)) return tl::unexpected(FileReadRefusal::notRegularFile);
    std::string bytes;
    char chunk[1 << 16];
    // With maxBytes 10, a 12-byte file yields 11 bytes and ends the loop as too large; a 10-byte
    // file reaches end of file and is returned.
    while (bytes.size() <= maxBytes) {
        const std::size_t wanted = std::min(sizeof chunk, maxBytes + 1 - bytes.size());
        const auto got = ::read(fd, chunk, wanted);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return tl::unexpected(FileReadRefusal::cannotRead);
        if (got == 0) return bytes;
        bytes.append(chunk, std::size_t(got));
    }
    return tl::unexpected(FileReadRefusal::tooLarge);
}

}  // namespace qm
