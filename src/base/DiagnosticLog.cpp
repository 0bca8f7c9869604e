/*
 * Opens the file anew for each line, under the lock, after moving aside a file that the line would
 * push past the limit.
 */
#include "base/DiagnosticLog.h"

#include <QDateTime>
#include <fstream>

namespace qm {

DiagnosticLog::DiagnosticLog(std::filesystem::path path, std::uintmax_t maxBytes)
    : path_(std::move(path)), maxBytes_(maxBytes) {}

void DiagnosticLog::append(std::string_view line) {
    const std::string stamp =
        QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd HH:mm:ss +0000").toStdString();
    std::lock_guard guard(lock_);
    std::error_code error;
    std::filesystem::create_directories(path_.parent_path(), error);
    const auto size = std::filesystem::file_size(path_, error);
    // The 2 counts the space and the newline; a file that does not exist yet sets `error` and
    // skips the move.
    if (!error && size + stamp.size() + line.size() + 2 > maxBytes_) {
        // The rename replaces an earlier ".1", so one older file is kept at most.
        std::filesystem::rename(path_, path_.string() + ".1", error);
    }
    std::ofstream out(path_, std::ios::app | std::ios::binary);
    out << stamp << ' ' << line << '\n';
}

}  // namespace qm
