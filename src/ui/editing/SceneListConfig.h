#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Uuid.h"
#include "scene/MixerScene.h"
#include "switcher/CustomTransition.h"

namespace qm {

class CompositorEngine;

enum class LayoutsViewMode { grid, list };

// What the sidebar hands the scene list it embeds: the saved scenes, how to show them, and what
// each of the list's gestures does.
struct SceneListConfig {
    std::vector<MixerScene> layouts;
    CompositorEngine* engine = nullptr;
    LayoutsViewMode mode = LayoutsViewMode::grid;
    std::function<void(const MixerScene&)> onLoad;
    std::function<void(const Uuid&)> onDelete;
    std::function<void(const Uuid&, const std::string&)> onRename;
    std::function<void(const std::vector<int>& offsets, int destination)> onMove;
    std::function<void(const Uuid&)> onDuplicate;
    std::vector<CustomTransition> customTransitions;
    std::function<void(const Uuid&, const std::optional<SceneTransition>&)> onSetTransition;
    std::optional<Uuid> loadedID;
    std::function<void(const Uuid&)> onCreateVertical;
    std::function<void(const Uuid&)> onRemoveVertical;
};

// The scene list the sidebar embeds: made once, then handed each later config to show in place.
class SceneListView : public QWidget {
  public:
    using QWidget::QWidget;
    virtual void setConfig(const SceneListConfig& config) = 0;
};

using SceneListFactory = std::function<SceneListView*(const SceneListConfig&)>;

}  // namespace qm
