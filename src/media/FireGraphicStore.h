#pragma once

#include <QObject>
#include <vector>

#include "base/JsonFile.h"
#include "media/FireGraphic.h"

namespace qm {

// Every fire-graphic cue, "fireGraphics.json" in the application-support folder: loaded when
// built, rewritten whole after every upsert. A file that does not decode leaves the list empty and
// is kept aside before the next write; so is one whose cue lost its captured state on reading.
// Main thread only.
class FireGraphicStore : public QObject {
    Q_OBJECT
  public:
    FireGraphicStore();

    const std::vector<FireGraphic>& graphics() const { return graphics_; }
    const std::filesystem::path& fileURL() const { return file_.path(); }
    const FireGraphic* find(const Uuid& id) const;

    // Replaces the first cue with the same id in place, or appends; then saves. A failed write
    // keeps the change in memory and says why.
    tl::expected<void, std::string> upsert(const FireGraphic& cue);

  signals:
    void graphicsChanged();

  private:
    tl::expected<void, std::string> save();

    JsonFile file_;
    std::vector<FireGraphic> graphics_;
};

}  // namespace qm
