#include "audio/AudioLog.h"

#include <map>
#include <memory>
#include <mutex>

#include "base/AppPaths.h"
#include "base/DiagnosticLog.h"

namespace qm {

void audioLog(std::string_view message) {
    // One writer per file, so lines from several threads never interleave; the folder is looked
    // up on every call because tests point it elsewhere.
    static std::mutex writersLock;
    static std::map<std::filesystem::path, std::unique_ptr<DiagnosticLog>> writers;
    const std::filesystem::path path = applicationSupportFile("audio.log");
    DiagnosticLog* writer = nullptr;
    {
        std::lock_guard guard(writersLock);
        auto& slot = writers[path];
        if (!slot) slot = std::make_unique<DiagnosticLog>(path);
        writer = slot.get();
    }
    writer->append(message);
}

}  // namespace qm
