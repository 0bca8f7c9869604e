#include "scene/SessionStore.h"

#include <system_error>

#include "base/AppPaths.h"

namespace qm {

SessionStore::SessionStore() : file_(applicationSupportFile("session.json")) {
    std::error_code ignored;
    std::filesystem::create_directories(file_.path().parent_path(), ignored);
}

std::optional<SessionState> SessionStore::load() {
    return file_.load([](const Json& j) { return j.get<SessionState>(); });
}

tl::expected<void, std::string> SessionStore::save(const SessionState& state) {
    try {
        return file_.write(Json(state));
    } catch (const Json::exception& e) {
        qCWarning(lcScene) << "Cannot encode the session:" << e.what();
        return tl::unexpected(std::string("Cannot encode the session: ") + e.what());
    }
}

}  // namespace qm
