/*
 * Builds one thumbnail tile per source and routes clicks and context menus on the tiles to the
 * caller's callbacks. The constructor reads the name, selection and parked state once, so a tile
 * does not follow later changes of them. A right click passes through the tile's event filter to
 * makeMenu, which builds a new menu each time and therefore shows the capture quality of that
 * moment.
 */
#include "ui/editing/SourceGridView.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QMenu>

#include "scene/BaseSource.h"
#include "ui/editing/SourceThumbnail.h"
#include "ui/kit/PlainText.h"

namespace qm {

namespace {

bool offersQuality(SourceKind kind) {
    return kind == SourceKind::camera || kind == SourceKind::display ||
           kind == SourceKind::window || kind == SourceKind::application;
}

const std::pair<CaptureQuality, const char*> kQualities[] = {{CaptureQuality::auto_, "Auto"},
                                                             {CaptureQuality::uhd4k, "4K"},
                                                             {CaptureQuality::hd1080, "1080p"},
                                                             {CaptureQuality::hd720, "720p"}};

// Opens the grid's menu for its tile on a right click.
class TileMenuFilter : public QObject {
  public:
    // The tile is passed as the parent, so the filter is destroyed with the tile it watches.
    TileMenuFilter(SourceGridView& grid, std::shared_ptr<BaseSource> source, QObject* parent)
        : QObject(parent), grid_(grid), source_(std::move(source)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ContextMenu) return false;
        auto menu = grid_.makeMenu(source_);
        // exec returns only once the menu has closed, so the unique_ptr keeps the menu alive for
        // as long as it is on screen.
        menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }

  private:
    SourceGridView& grid_;
    std::shared_ptr<BaseSource> source_;
};

}  // namespace

SourceGridView::SourceGridView(std::vector<std::shared_ptr<BaseSource>> sources,
                               const CompositorEngine& engine, const HostClock& clock,
                               Actions actions, QWidget* parent)
    : AdaptiveGrid(kMinCellWidth, kSpacing, parent),
      sources_(std::move(sources)),
      actions_(std::move(actions)) {
    for (const auto& source : sources_) {
        const std::string& id = source->id();
        // Absent callbacks have fallbacks: the source's own display name, and not parked. An empty
        // selectedID equals no id, so no tile is selected then, and the nullopt leaves out the cue
        // badge.
        auto* tile = new SourceThumbnail(
            source, engine, clock,
            actions_.name ? actions_.name(*source) : QString::fromStdString(source->displayName()),
            actions_.selectedID == id, actions_.isParked && actions_.isParked(id), std::nullopt);
        tile->setMinimumWidth(kMinCellWidth);
        connect(tile, &SourceThumbnail::clicked, this, [this, source] {
            if (actions_.onSelect) actions_.onSelect(source);
        });
        tile->installEventFilter(new TileMenuFilter(*this, source, tile));
        tiles_.push_back(tile);
    }
    setCells({tiles_.begin(), tiles_.end()});
}

// The caller owns the menu. Its actions copy the id and use the grid as connection context, so
// they stop working, rather than reach a destroyed grid, if the menu outlives it.
std::unique_ptr<QMenu> SourceGridView::makeMenu(const std::shared_ptr<BaseSource>& source) {
    auto menu = std::make_unique<QMenu>();
    const std::string id = source->id();
    if (offersQuality(source->kind()) && actions_.onSetQuality) {
        QMenu* quality = menu->addMenu(QStringLiteral("Quality"));
        auto* group = new QActionGroup(quality);
        // Without a captureQuality callback 1080p is ticked. A current value that is not in
        // kQualities leaves every entry unticked.
        const CaptureQuality current =
            actions_.captureQuality ? actions_.captureQuality(id) : CaptureQuality::hd1080;
        for (const auto& [value, title] : kQualities) {
            QAction* action = quality->addAction(QString::fromUtf8(title));
            action->setCheckable(true);
            action->setChecked(value == current);
            group->addAction(action);
            // The setChecked call above does not emit triggered, so building the menu sets no
            // quality; only a pick does. The init capture copies value out of the structured
            // binding, which lasts for one pass of the loop.
            connect(action, &QAction::triggered, this,
                    [this, id, value = value] { actions_.onSetQuality(id, value); });
        }
    }
    if (actions_.onRestart)
        connect(menu->addAction(QStringLiteral("Restart")), &QAction::triggered, this,
                [this, id] { actions_.onRestart(id); });
    if (actions_.onMakeCue)
        connect(menu->addAction(QStringLiteral("Fire from deck…")), &QAction::triggered, this,
                [this, id] { actions_.onMakeCue(id); });
    return menu;
}

}  // namespace qm
