#pragma once

#include <QSettings>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/JsonFile.h"

namespace qm {

// The user defaults: keys such as "Quillmarrow.canvasSize" in a QSettings file stored as JSON, so
// a value keeps its type (a Boolean reads back as a Boolean, not as the text "true").
// Main thread only.
class Settings {
  public:
    // The standard file: "preferences.json" in QUILLMARROW_DATA_DIR when it is set, otherwise
    // "Quillmarrow/preferences.json" in the XDG config home.
    Settings();
    explicit Settings(const std::filesystem::path& file);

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

    // Writes pending changes; returns false when the file cannot be written. A file that could
    // not be read is kept aside ("<name>.unreadable-<UTC>") before the first write.
    bool sync();

    static std::filesystem::path standardFile();

  private:
    void open();
    bool keepUnreadableFileAside();
    QVariant raw(std::string_view key) const;
    void set(std::string_view key, const QVariant& value);

    JsonFile file_;
    std::unique_ptr<QSettings> settings_;
};

}  // namespace qm
