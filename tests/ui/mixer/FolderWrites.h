#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace qm::test {

// Counts the files renamed into place under one name in a folder: each save of a store writes a
// temporary beside it and renames it over the file.
class FolderWrites {
  public:
    FolderWrites(const std::filesystem::path& folder, std::string name) : name_(std::move(name)) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // The temporary's own event stands between two renames, so that the kernel, which
        // merges identical events in a row, keeps each of them.
        if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~FolderWrites() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderWrites(const FolderWrites&) = delete;
    FolderWrites& operator=(const FolderWrites&) = delete;

    bool valid() const { return fd_ >= 0; }
    // The renames seen since the last call.
    int take() {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t length = ::read(fd_, buffer, sizeof buffer);
            if (length <= 0) break;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_MOVED_TO) && event->len > 0 && name_ == event->name) ++count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }
    // Waits up to `limit` of real time for at least one rename; returns the renames seen.
    int waitForOne(std::chrono::milliseconds limit = std::chrono::seconds(2)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int count = take();
        while (count == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            count = take();
        }
        return count;
    }

  private:
    int fd_ = -1;
    std::string name_;
};

}  // namespace qm::test
