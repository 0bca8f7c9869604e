#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

#include "app/TileLook.h"
#include "control/deck/Deck.h"
#include "ui/deck/DeckGridRules.h"
#include "ui/deck/DeckServices.h"

namespace qm {

class DeckTileView;

// A show's tiles on the free grid: each placed tile as a `DeckTileView` at its cells, kept by
// tile id and made again only when its record changes. In edit mode the dot grid shows, a tile
// is moved by dragging it (4 points) and resized by its corner handle (2 points); the new cell
// or size is stored once, at release, unless it would cover another tile. Tiles whose cell
// changed glide to it. A click on the empty grid is left to the parent. Main thread only.
class DeckGridView : public QWidget {
    Q_OBJECT
  public:
    using Look = std::function<TileLook(const DeckTile&)>;
    static constexpr int kMoveThreshold = 4;
    static constexpr int kResizeThreshold = 2;
    static constexpr int kGlideMilliseconds = 150;

    DeckGridView(DeckServices services, DeckGridMetrics metrics, Look look, bool compact = false,
                 QWidget* parent = nullptr);

    void setDeck(const Deck& deck);
    void setEditing(bool editing);
    bool editing() const { return editing_; }
    // Gives every tile its look now; only tiles whose look changed repaint.
    void refreshLooks();

    DeckTileView* tileView(const Uuid& id) const;
    QWidget* resizeHandle(const Uuid& id) const;
    const std::vector<PlacedTile>& placed() const { return placed_; }
    std::int64_t columns() const { return columns_; }
    std::int64_t rows() const { return rows_; }
    const DeckGridMetrics& metrics() const { return metrics_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Gesture {
        Uuid id;
        bool resize = false;
        QPoint start;
        bool active = false;
    };

    void place(bool glide);
    QRect cellRect(const PlacedTile& placed) const;
    const PlacedTile* placement(const Uuid& id) const;
    void gestureMoved(const QPoint& global);
    void gestureEnded(const QPoint& global);
    void endGesture();

    DeckServices services_;
    DeckGridMetrics metrics_;
    Look look_;
    bool compact_;
    bool editing_ = false;
    Deck deck_;
    std::vector<PlacedTile> placed_;
    std::int64_t columns_ = 4;
    std::int64_t rows_ = 1;
    std::map<Uuid, DeckTileView*> tiles_;
    std::map<Uuid, QWidget*> handles_;
    std::optional<Gesture> gesture_;
    // The tile let go on a free cell and the rect it glides to, until the next show arrives.
    std::optional<std::pair<Uuid, QRect>> landing_;
};

}  // namespace qm
