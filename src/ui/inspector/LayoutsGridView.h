#pragma once

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "base/MainQueueTimer.h"
#include "render/MonitorDemand.h"
#include "ui/editing/SceneListConfig.h"

class QDialog;
class QListWidget;
class QMenu;
class QScrollArea;
class QStackedLayout;

namespace qm {

class AdaptiveGrid;
class LayoutCell;

// The saved layouts as a grid of live thumbnails or as a list. Each click, menu entry and drag
// becomes a call of one of the config's closures; the view changes nothing itself. A new config
// is shown in place: the cells of layouts still there, the scroll position, the list's selection
// and an open rename dialog stay. The thumbnails of the visible cells are read from the
// compositor ten times a second. Main thread only.
class LayoutsGridView : public SceneListView {
    Q_OBJECT
  public:
    static constexpr double kThumbnailInterval = 0.1;
    static constexpr int kMinimumColumnWidth = 96;
    static constexpr int kSpacing = 8;

    LayoutsGridView(const SceneListConfig& config, MainQueue& mainQueue, const HostClock& clock,
                    QWidget* parent = nullptr);
    ~LayoutsGridView() override;

    void setConfig(const SceneListConfig& config) override;

    // The shown cell or row of a layout, or null.
    LayoutCell* cell(const Uuid& id) const;
    QScrollArea* gridScroll() const { return scroll_; }
    QListWidget* list() const { return list_; }
    // The context menu of a layout, as a right click opens it.
    std::unique_ptr<QMenu> menuFor(const Uuid& id);
    void startRename(const Uuid& id);
    QDialog* renameDialog() const { return renameDialog_; }
    // Reads the thumbnails of the visible cells once.
    void refreshThumbnails();

  private:
    const MixerScene* find(const Uuid& id) const;
    LayoutCell* makeCell(const Uuid& id, bool row);
    void showGrid();
    void showList();
    void listSelectionChanged();
    void rowsMoved(int from, int to);

    SceneListConfig config_;
    QStackedLayout* modes_;
    QScrollArea* scroll_;
    AdaptiveGrid* grid_;
    QListWidget* list_;
    std::map<Uuid, LayoutCell*> cells_;
    std::map<Uuid, LayoutCell*> rows_;
    std::vector<Uuid> gridOrder_;
    std::vector<Uuid> listOrder_;
    std::optional<Uuid> listSelection_;
    bool syncingList_ = false;
    QPointer<QDialog> renameDialog_;
    // The engine's thumbnail size follows the largest cell in view.
    std::unique_ptr<MonitorDemand::Watch> tileSize_;
    CompositorEngine* watchedEngine_ = nullptr;
    int tileLongSide_ = 0;
    MainQueueTimer thumbnails_;
};

}  // namespace qm
