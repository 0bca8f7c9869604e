#pragma once

#include <QObject>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/JsonFile.h"
#include "sources/OverlayItem.h"

namespace qm {

// The operator's HTML overlays: one page each in "Quillmarrow/Overlays", listed in that folder's
// "index.json" in list order. Loads the index when built (a missing or undecodable index gives an
// empty list; an undecodable one is kept aside before the next write) and rewrites it whole after
// every add and delete. Main thread only.
class OverlayStore : public QObject {
    Q_OBJECT
  public:
    OverlayStore();

    const std::vector<OverlayItem>& overlays() const { return overlays_; }
    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path indexURL() const { return index_.path(); }
    // The item's page in the folder; none when its file name would leave the folder.
    std::optional<std::filesystem::path> pageURL(const OverlayItem& item) const;

    // Stores a new page; none when the page cannot be written (the list is then unchanged).
    std::optional<OverlayItem> add(const std::string& name, const std::string& html);
    // Removes the first item with `id` and its page; an unknown id changes nothing.
    void remove(const Uuid& id);

    // The parameter block of the page at `url`; empty for no block and for every failure. Pages
    // longer than `kMaxParamsPageBytes` are not read and have none.
    static constexpr std::size_t kMaxParamsPageBytes = 4 * 1024 * 1024;
    static std::vector<OverlayParam> params(const std::filesystem::path& url);

  signals:
    void overlaysChanged();

  private:
    void save();

    std::filesystem::path dir_;
    JsonFile index_;
    std::vector<OverlayItem> overlays_;
};

}  // namespace qm
