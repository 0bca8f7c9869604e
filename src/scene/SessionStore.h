#pragma once

#include <optional>

#include "base/CoalescedSave.h"
#include "base/JsonFile.h"
#include "scene/SessionState.h"

namespace qm {

// "session.json" in the application-support folder. A file that cannot be read is kept aside
// before the first write replaces it. Saved through a coalesced save when given a main queue, else
// at once. Main thread only.
class SessionStore {
  public:
    SessionStore();
    SessionStore(MainQueue& mainQueue, const HostClock& clock);

    const std::filesystem::path& fileURL() const { return file_.path(); }

    // nullopt when the file is missing, unreadable or does not decode.
    std::optional<SessionState> load();
    void save(const SessionState& state);
    // Writes a pending save now and waits for it.
    void flush() { save_.flush(); }

  private:
    CoalescedSave::Write capture();

    JsonFile file_;
    std::optional<SessionState> saving_;
    CoalescedSave save_;  // last: its flush on destruction reads the members above
};

}  // namespace qm
