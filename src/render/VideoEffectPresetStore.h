#pragma once

#include <QObject>
#include <string>
#include <vector>

#include "base/JsonFile.h"
#include "render/VideoEffectPreset.h"

namespace qm {

// The operator's saved looks, "videoEffectPresets.json" in the application-support folder, in
// the order they were added. Built-in looks are never stored here. Loads the file when built
// (a missing or undecodable file gives an empty list; an undecodable one is kept aside before the
// next save) and rewrites it whole after every change. Main thread only.
class VideoEffectPresetStore : public QObject {
    Q_OBJECT
  public:
    VideoEffectPresetStore();

    const std::vector<VideoEffectPreset>& presets() const { return presets_; }
    const std::filesystem::path& fileURL() const { return file_.path(); }

    // Saves `filters` as a new look named `name` (trimmed; "My look N" when empty).
    VideoEffectPreset add(const std::string& name, std::vector<VideoFilterConfig> filters);
    // Renames the first look with the id; a name of only white space changes nothing.
    void rename(const Uuid& id, const std::string& name);
    // Removes every look with the id.
    void remove(const Uuid& id);

    tl::expected<void, std::string> save();

  signals:
    void presetsChanged();

  private:
    JsonFile file_;
    std::vector<VideoEffectPreset> presets_;
};

}  // namespace qm
