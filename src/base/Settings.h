#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/CoalescedSave.h"
#include "base/JsonFile.h"

namespace qm {

// The user defaults: keys such as "Quillmarrow.canvasSize" in one JSON object, so a value keeps
// its type (a Boolean reads back as a Boolean, not as the text "true"). The values in memory are
// the truth: a change reads back at once, and the file follows. Main thread only.
class Settings {
  public:
    // The standard file, saved through a coalesced save: see `standardFile`.
    Settings(MainQueue& mainQueue, const HostClock& clock);
    Settings(const std::filesystem::path& file, MainQueue& mainQueue, const HostClock& clock);
    // Writes every change at once on the calling thread, for tools and tests that read the file
    // back while this object lives.
    explicit Settings(const std::filesystem::path& file);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Each getter answers only when the stored value has that type.
    std::optional<bool> boolValue(std::string_view key) const;
    std::optional<double> doubleValue(std::string_view key) const;  // integers read as doubles
    std::optional<long long> intValue(std::string_view key) const;  // integral numbers only
    std::optional<std::string> stringValue(std::string_view key) const;
    // An array whose every element is a string; nullopt for anything else.
    std::optional<std::vector<std::string>> stringArrayValue(std::string_view key) const;
    // Any stored value as JSON (objects and arrays included).
    std::optional<Json> jsonValue(std::string_view key) const;

    void setBool(std::string_view key, bool value);
    void setDouble(std::string_view key, double value);
    void setInt(std::string_view key, long long value);
    void setString(std::string_view key, std::string_view value);
    void setStringArray(std::string_view key, const std::vector<std::string>& values);
    void setJson(std::string_view key, const Json& value);
    void remove(std::string_view key);
    bool contains(std::string_view key) const;

    // Writes a pending change now and waits for it; returns false when the last write failed. A
    // file that could not be read is kept aside ("<name>.unreadable-<UTC>") before the first
    // write, and nothing of it is written back.
    bool sync();

    // "preferences.json" in QUILLMARROW_DATA_DIR when it is set, otherwise
    // "Quillmarrow/preferences.json" in the XDG config home.
    static std::filesystem::path standardFile();

  private:
    const Json* find(std::string_view key) const;
    void load();
    void set(std::string_view key, Json value);
    CoalescedSave::Write capture();

    JsonFile file_;
    Json values_ = Json::object();
    std::atomic<bool> lastWriteFailed_ = false;
    // Last, so that its flush on destruction still finds everything above.
    CoalescedSave save_;
};

}  // namespace qm
