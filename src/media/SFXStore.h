#pragma once

#include <QObject>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/JsonFile.h"
#include "base/Lifetime.h"
#include "media/SFXItem.h"

namespace qm {

class MainQueue;
class SerialQueue;

// The sound-effect library: the sounds in the folder "SFX" of the application-support folder,
// listed in its "index.json", and the fifteen synthesised starters kept present there. The
// starters are rendered on the "Quillmarrow.SFX" queue and come back through the main queue.
// Main thread only, apart from that render, which touches nothing but the files it writes.
class SFXStore : public QObject {
    Q_OBJECT
  public:
    // Loads the index and posts the built-in check.
    explicit SFXStore(MainQueue& mainQueue);
    ~SFXStore() override;

    const std::vector<SFXItem>& sounds() const { return sounds_; }
    const std::filesystem::path& dir() const { return dir_; }
    const std::filesystem::path& indexURL() const { return index_.path(); }
    const SFXItem* find(const Uuid& id) const;
    // The item's file; nothing when its stored file name is not a bare file name.
    std::optional<std::filesystem::path> fileFor(const SFXItem& item) const;

    // Copies the file into the folder as "user-<id><extension>"; nothing when the copy fails.
    std::optional<SFXItem> importSound(const std::filesystem::path& url);
    // Ignores an unknown id and a name of only spaces and tabs; stores the name as given.
    void rename(const Uuid& id, const std::string& newName);
    // Removes an imported or generated sound and its file; built-ins stay.
    void remove(const Uuid& id);
    // A sound the model generated into the folder: appended, sorted and saved.
    void appendGenerated(SFXItem item);

    // Built-ins first in starter order, then the rest by name, case-insensitively; stable.
    void sortSounds();
    void saveIndex();

    static std::string builtinFileName(std::string_view presetName);

  signals:
    void soundsChanged();

  private:
    void ensureBuiltins();
    void addWrittenBuiltins(const std::vector<std::string>& fileNames);

    MainQueue& mainQueue_;
    std::filesystem::path dir_;
    JsonFile index_;
    std::vector<SFXItem> sounds_;
    // Ended when the store goes, so that a running render stops and posted work does nothing.
    Lifetime lifetime_;
    std::unique_ptr<SerialQueue> renderQueue_;
};

}  // namespace qm
