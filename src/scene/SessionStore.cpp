/*
 * Keeps the latest session state until the coalesced save asks for it. A call to save only stores
 * the state and requests a write; capture later turns it into JSON and hands back the job that
 * writes the file.
 */
#include "scene/SessionStore.h"

#include <system_error>

#include "base/AppPaths.h"

namespace qm {

namespace {
std::filesystem::path sessionFile() {
    auto path = applicationSupportFile("session.json");
    std::error_code ignored;
    // The error_code overload reports failure without throwing, so the constructors still finish.
    std::filesystem::create_directories(path.parent_path(), ignored);
    return path;
}
}  // namespace

SessionStore::SessionStore() : file_(sessionFile()), save_([this] { return capture(); }) {}

SessionStore::SessionStore(MainQueue& mainQueue, const HostClock& clock)
    : file_(sessionFile()), save_(mainQueue, clock, [this] { return capture(); }) {}

std::optional<SessionState> SessionStore::load() {
    return file_.load([](const Json& j) { return j.get<SessionState>(); });
}

void SessionStore::save(const SessionState& state) {
    // A newer state replaces one still waiting, so only the last is written.
    saving_ = state;
    save_.request();
}

CoalescedSave::Write SessionStore::capture() {
    if (!saving_) return {};
    try {
        auto write = file_.deferredWrite(Json(*saving_));
        // Cleared only after encoding succeeded; another capture without a new save then returns
        // an empty Write.
        saving_.reset();
        if (write) return [write] { (void)write(); };
    } catch (const Json::exception& e) {
        qCWarning(lcScene) << "Cannot encode the session:" << e.what();
    }
    return {};
}

}  // namespace qm
