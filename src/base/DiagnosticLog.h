#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string_view>

namespace qm {

// Appends lines stamped in UTC ("2026-12-18 19:03:09 +0000 message") to a diagnostic file in
// the support folder ("audio.log", "pose.log").
// Thread-safe; when the file would pass `maxBytes` it is moved to "<name>.1" and started afresh.
// Not for real-time threads: it does file I/O.
class DiagnosticLog {
  public:
    explicit DiagnosticLog(std::filesystem::path path, std::uintmax_t maxBytes = 1024 * 1024);
    void append(std::string_view line);
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::uintmax_t maxBytes_;
    std::mutex lock_;  // serialises writers of this file
};

}  // namespace qm
