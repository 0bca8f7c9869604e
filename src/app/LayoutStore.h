#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/CoalescedSave.h"
#include "base/JsonFile.h"
#include "scene/MixerScene.h"

namespace qm {

// The saved layouts of the active show: complete scenes in display order, in one JSON file per
// show ("layouts-" + the show's upper-case UUID + ".json") in the application-support folder.
// Every change rewrites the file, through a coalesced save when given a main queue, else at once;
// a file that does not decode loads as an empty list and is kept aside before the next save
// replaces it. Main thread only.
class LayoutStore : public QObject {
    Q_OBJECT
  public:
    explicit LayoutStore(const std::string& fileName);
    LayoutStore(const std::string& fileName, MainQueue& mainQueue, const HostClock& clock);
    ~LayoutStore() override;

    const std::vector<MixerScene>& layouts() const { return layouts_; }
    // For callers that remove or reorder themselves; call `save` after.
    void setLayouts(std::vector<MixerScene> layouts);
    const std::filesystem::path& fileURL() const { return file_->path(); }
    const MixerScene* layout(const Uuid& id) const;

    // Points the store at another file of the same folder and loads it; the file in use does
    // nothing. The old list is not saved first; saves already asked for reach the old file.
    void switchFile(const std::string& fileName);
    void save();
    // Writes a pending save now and waits for it.
    void flush() { save_.flush(); }

    // A copy with a fresh id; an empty name becomes "Scene " + (count + 1).
    void add(const MixerScene& scene, const std::string& name);
    void rename(const Uuid& id, const std::string& name);
    // A copy with a fresh id and " copy" appended to the name, right after the original.
    void duplicate(const Uuid& id);
    // Takes layers, groups, audio and transition from `scene`; keeps id, name, companion and
    // 9:16 design.
    void updateContent(const Uuid& id, const MixerScene& scene);
    void setVerticalDesign(const Uuid& id, const MixerScene& scene);
    void removeVerticalDesign(const Uuid& id);
    void setTransition(const Uuid& id, std::optional<SceneTransition> transition);

    // "layouts-" + upper-case UUID + ".json".
    static std::string fileNameForDeck(const Uuid& deckID);

  signals:
    void layoutsChanged();

  private:
    void load();
    MixerScene* find(const Uuid& id);
    void publish() { emit layoutsChanged(); }
    CoalescedSave::Write capture();

    std::unique_ptr<JsonFile> file_;
    std::vector<MixerScene> layouts_;
    CoalescedSave save_;  // last: its flush on destruction reads the members above
};

}  // namespace qm
