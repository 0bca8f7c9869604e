#pragma once

#include <optional>

#include "base/JsonFile.h"
#include "scene/SessionState.h"

namespace qm {

// "session.json" in the application-support folder. A file that cannot be read is kept aside
// before the first write replaces it. Main thread only.
class SessionStore {
  public:
    SessionStore();

    const std::filesystem::path& fileURL() const { return file_.path(); }

    // nullopt when the file is missing, unreadable or does not decode.
    std::optional<SessionState> load();
    tl::expected<void, std::string> save(const SessionState& state);

  private:
    JsonFile file_;
};

}  // namespace qm
