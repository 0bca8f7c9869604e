#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sources/CaptureQuality.h"
#include "ui/kit/AdaptiveGrid.h"

class QMenu;

namespace qm {

class BaseSource;
class CompositorEngine;
class HostClock;
class SourceThumbnail;

// A flow of live-input tiles, each at least 220 wide and 12 apart, with the tile menu
// ("Quality" for cameras and screens, "Restart", "Fire from deck…"). Every action goes to the
// caller's callbacks; an absent callback leaves its entry out.
class SourceGridView : public AdaptiveGrid {
    Q_OBJECT
  public:
    static constexpr int kSpacing = 12;
    static constexpr int kMinCellWidth = 220;

    struct Actions {
        std::function<void(const std::shared_ptr<BaseSource>&)> onSelect;
        std::optional<std::string> selectedID;
        std::function<CaptureQuality(const std::string&)> captureQuality;
        std::function<void(const std::string&, CaptureQuality)> onSetQuality;
        std::function<void(const std::string&)> onRestart;
        std::function<bool(const std::string&)> isParked;
        std::function<void(const std::string&)> onMakeCue;
        std::function<QString(const BaseSource&)> name;
    };

    SourceGridView(std::vector<std::shared_ptr<BaseSource>> sources, const CompositorEngine& engine,
                   const HostClock& clock, Actions actions, QWidget* parent = nullptr);

    const std::vector<SourceThumbnail*>& tiles() const { return tiles_; }
    // The tile menu of one source, as its context menu shows it.
    std::unique_ptr<QMenu> makeMenu(const std::shared_ptr<BaseSource>& source);

  private:
    std::vector<std::shared_ptr<BaseSource>> sources_;
    Actions actions_;
    std::vector<SourceThumbnail*> tiles_;
};

}  // namespace qm
