#pragma once

#include <QObject>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/CoalescedSave.h"
#include "base/JsonFile.h"
#include "scene/SavedSource.h"

namespace qm {

// The registry of the operator's sources, "sources.json" in the application-support folder.
// Loads the file when built and rewrites it whole after changes, through a coalesced save when
// given a main queue (a slider's steps), else at once. Main thread only.
class SourcesStore : public QObject {
    Q_OBJECT
  public:
    SourcesStore();
    SourcesStore(MainQueue& mainQueue, const HostClock& clock);

    const std::vector<SavedSource>& saved() const { return saved_; }
    const std::filesystem::path& fileURL() const { return file_.path(); }

    // Replaces the entry with the same id in place, or appends a new one; then saves.
    void upsert(const SavedSource& source);
    // Ignores an unknown id and an empty name (nothing is written then).
    void rename(const std::string& id, const std::string& name);
    void setOverlayConfig(const std::string& id,
                          std::optional<std::map<std::string, std::string>> config);
    // A start at or below 0 clears the trim-in point; an absent end clears the trim-out point.
    void setTrim(const std::string& id, std::optional<double> start, std::optional<double> end);
    // Removes every entry with the id, then saves.
    void remove(const std::string& id);

    void save();
    // Writes a pending save now and waits for it.
    void flush() { save_.flush(); }

  signals:
    void savedChanged();

  private:
    void load();
    SavedSource* find(const std::string& id);
    void publish();
    CoalescedSave::Write capture();

    JsonFile file_;
    std::vector<SavedSource> saved_;
    CoalescedSave save_;  // last: its flush on destruction reads the members above
};

}  // namespace qm
