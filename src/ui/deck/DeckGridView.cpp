/*
 * Keeps one view and one resize handle per tile and lays them out from a placement computed for
 * the current width. A new deck, a change of edit mode, a change of column count and the end of a
 * drag all go through the same placement step, which sets the grid's height and sets or glides
 * each tile's geometry. Mouse events on the tiles' edit layers and on the handles arrive through
 * an event filter and drive a single gesture. A drag changes only geometry until release, when the
 * target cell or size is worked out and written to the deck store.
 */
#include "ui/deck/DeckGridView.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <set>

#include "control/deck/DeckStore.h"
#include "ui/deck/CachedPainting.h"
#include "ui/deck/DeckTileView.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

constexpr int kHandleSide = 18;
constexpr int kHandleOverhang = 5;
constexpr qreal kMovingOpacity = 0.85;
constexpr const char* kUnplaced = "deckUnplaced";

// The blue circle at a tile's lower right corner that resizes it.
class ResizeHandle : public QWidget {
  public:
    explicit ResizeHandle(QWidget* parent) : QWidget(parent) {
        setFixedSize(kHandleSide, kHandleSide);
        setToolTip(QStringLiteral("Drag to resize"));
        setCursor(Qt::SizeFDiagCursor);
        setObjectName(QStringLiteral("DeckResizeHandle"));
    }

  protected:
    // Drawn once: every tile in edit mode carries one, and the turned arrows are a slow blit.
    void paintEvent(QPaintEvent*) override {
        picture_.paint(*this, {}, [this](QPainter& p) { draw(p); });
    }

  private:
    void draw(QPainter& p) const {
        QColor blue = themeColor(ThemeColor::blue);
        blue.setAlphaF(0.8f);
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawEllipse(rect());
        const QPixmap arrows = symbolPixmap("arrow.up.backward.and.arrow.down.forward", 9,
                                            QColor(255, 255, 255, 230), devicePixelRatioF());
        // The origin moves to the centre first, so the quarter turn spins the arrows in place; 4.5
        // is half their 9 points.
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(90);
        p.drawPixmap(QPointF(-4.5, -4.5), arrows);
    }

    CachedPainting picture_;
};

// Equal but for the saved cell, which the placement reads again anyway.
bool samePlacedAway(DeckTile a, const DeckTile& b) {
    // `a` is a copy, so overwriting its cell leaves the caller's tile as it was.
    a.gridX = b.gridX;
    a.gridY = b.gridY;
    return a == b;
}

// Moves a shown tile to `target` over the glide time, unless it is already on its way there.
void glideTile(QWidget* view, const QRect& target) {
    // A glide already heading for this rect keeps running, so repeated placements don't restart
    // its time. One heading elsewhere is stopped, and as the new animation has no start value it
    // sets out from wherever the view is by then.
    for (auto* running : view->findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly)) {
        if (running->endValue().toRect() == target) return;
        running->stop();
    }
    if (view->geometry() == target) return;
    auto* glideTo = new QPropertyAnimation(view, "geometry", view);
    glideTo->setDuration(DeckGridView::kGlideMilliseconds);
    glideTo->setEasingCurve(QEasingCurve::OutQuad);
    glideTo->setEndValue(target);
    glideTo->start(QAbstractAnimation::DeleteWhenStopped);
}

// Leaves the view where the glide had brought it. Call this before setting a geometry by hand, or
// the running animation would overwrite it on its next step.
void stopGliding(QWidget* view) {
    for (auto* running : view->findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly))
        running->stop();
}

}  // namespace

DeckGridView::DeckGridView(DeckServices services, DeckGridMetrics metrics, Look look, bool compact,
                           QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      metrics_(metrics),
      look_(std::move(look)),
      compact_(compact) {
    setObjectName(QStringLiteral("DeckGridView"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize DeckGridView::sizeHint() const { return {width(), deckHeight(rows_, metrics_)}; }

QSize DeckGridView::minimumSizeHint() const { return {metrics_.unit, deckHeight(rows_, metrics_)}; }

DeckTileView* DeckGridView::tileView(const Uuid& id) const {
    const auto found = tiles_.find(id);
    return found == tiles_.end() ? nullptr : found->second;
}

QWidget* DeckGridView::resizeHandle(const Uuid& id) const {
    const auto found = handles_.find(id);
    return found == handles_.end() ? nullptr : found->second;
}

// The result points into `placed_`, so it is good only until the next `place`, which replaces that
// vector.
const PlacedTile* DeckGridView::placement(const Uuid& id) const {
    for (const auto& p : placed_)
        if (p.tile.id == id) return &p;
    return nullptr;
}

void DeckGridView::setDeck(const Deck& deck) {
    deck_ = deck;
    std::set<Uuid> present;
    for (const auto& tile : deck_.tiles) {
        present.insert(tile.id);
        auto* existing = tileView(tile.id);
        // A tile that differs only in its cell keeps its view, which lets `place` glide it from
        // the old cell to the new one. Another difference builds a new view.
        if (existing && samePlacedAway(existing->tile(), tile)) {
            existing->setSavedCell(tile);
            continue;
        }
        delete existing;
        auto* view = new DeckTileView(services_, tile, look_(tile), editing_, compact_, this);
        // Marks the view as having no position yet, so `place` sets it straight on its cell
        // instead of gliding it in from the default corner.
        view->setProperty(kUnplaced, true);
        view->editLayer()->installEventFilter(this);
        tiles_[tile.id] = view;
        view->show();
        // The handle holds nothing of the tile's record, so it is kept when the view is rebuilt
        // and made only for a new id.
        if (!handles_.count(tile.id)) {
            auto* handle = new ResizeHandle(this);
            handle->installEventFilter(this);
            handles_[tile.id] = handle;
        }
    }
    for (auto it = tiles_.begin(); it != tiles_.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        // The gesture refers to its tile by id; it is dropped along with the tile so that later
        // mouse events find no drag to continue.
        if (gesture_ && gesture_->id == it->first) gesture_.reset();
        delete it->second;
        delete handles_[it->first];
        handles_.erase(it->first);
        it = tiles_.erase(it);
    }
    // From here the new deck decides where the tile belongs, so the override must go before
    // `place` reads it.
    landing_.reset();
    place(true);
}

void DeckGridView::setEditing(bool editing) {
    if (editing == editing_) return;
    editing_ = editing;
    if (!editing) gesture_.reset();
    landing_.reset();
    for (const auto& [id, view] : tiles_) view->setEditing(editing);
    // Edit mode adds 4 rows and shows the handles, so the layout is redone; the repaint after it
    // draws or removes the dots.
    place(false);
    update();
}

void DeckGridView::refreshLooks() {
    for (const auto& tile : deck_.tiles)
        if (auto* view = tileView(tile.id)) view->setLook(look_(tile));
}

// With the default metrics a 2 × 1 tile at (1, 2) gets x 72, y 144, width 2 * 64 + 8 = 136 and
// height 64.
QRect DeckGridView::cellRect(const PlacedTile& p) const {
    const auto cells = p.tile.cells();
    const int pitch = metrics_.pitch();
    return QRect(int(p.x) * pitch, int(p.y) * pitch,
                 int(cells.width) * metrics_.unit + int(cells.width - 1) * metrics_.gap,
                 int(cells.height) * metrics_.unit + int(cells.height - 1) * metrics_.gap);
}

void DeckGridView::place(bool glide) {
    // Each step needs the one before: columns, then placement, then rows, then height. `columns_`
    // is also set before the height changes, so a resize event that follows sees the same column
    // count and doesn't place again.
    columns_ = deckColumns(width(), metrics_);
    placed_ = placeTiles(deck_.tiles, columns_);
    rows_ = deckRows(placed_, editing_);
    setFixedHeight(deckHeight(rows_, metrics_));
    for (const auto& p : placed_) {
        auto* view = tileView(p.tile.id);
        if (!view) continue;
        // A tile being dragged follows the pointer, so a placement during the drag must not pull
        // it back.
        if (gesture_ && gesture_->id == p.tile.id && gesture_->active) continue;
        // A tile let go on a free cell is on its way there until the show says it is.
        const bool landing = landing_ && landing_->first == p.tile.id;
        const QRect target = landing ? landing_->second : cellRect(p);
        // A tile made in this pass appears at its cell; one that was shown glides there.
        const bool unplaced = view->property(kUnplaced).toBool();
        view->setProperty(kUnplaced, false);
        // A landing tile glides even when `glide` is false, because `endGesture` places without
        // gliding. For the others only a moved corner starts a glide; a change of size alone is
        // applied at once.
        if (landing || (glide && !unplaced && view->geometry().topLeft() != target.topLeft())) {
            glideTile(view, target);
        } else {
            stopGliding(view);
            view->setGeometry(target);
        }
        if (auto* handle = resizeHandle(p.tile.id)) {
            // QRect's right() is the last pixel inside, hence the + 1. A 64-wide tile at 0 puts
            // the handle at 63 + 1 + 5 - 18 = 51, so it reaches 5 points past the edge. The handle
            // goes straight to the target while the tile may still be gliding.
            handle->move(target.right() + 1 + kHandleOverhang - kHandleSide,
                         target.bottom() + 1 + kHandleOverhang - kHandleSide);
            handle->setVisible(editing_);
            handle->raise();
        }
    }
    updateGeometry();
}

void DeckGridView::resizeEvent(QResizeEvent*) {
    // The width matters to the placement only through the column count, so smaller changes move
    // nothing.
    if (deckColumns(width(), metrics_) != columns_) place(true);
}

void DeckGridView::paintEvent(QPaintEvent*) {
    if (!editing_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 20));
    const int pitch = metrics_.pitch();
    const qreal half = metrics_.unit / 2.0;
    for (std::int64_t r = 0; r < rows_; ++r)
        for (std::int64_t c = 0; c < columns_; ++c)
            p.drawEllipse(QRectF(half + double(c) * pitch, half + double(r) * pitch, 3, 3));
}

bool DeckGridView::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Global coordinates are used because the watched widget moves during the drag, which would
    // shift local ones under a still pointer.
    const QPoint global = mouse->globalPosition().toPoint();
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton || !editing_) return false;
        for (const auto& [id, view] : tiles_) {
            if (watched == view->editLayer()) gesture_ = Gesture{id, false, global, false};
        }
        for (const auto& [id, handle] : handles_) {
            if (watched == handle) gesture_ = Gesture{id, true, global, false};
        }
        // True consumes the press. A press that matched neither an edit layer nor a handle goes on
        // to its widget, unless a gesture is already held.
        return gesture_.has_value();
    }
    if (!gesture_) return false;
    if (type == QEvent::MouseMove) {
        // While a gesture is held, releasing another button is swallowed without ending it.
        gestureMoved(global);
    } else if (mouse->button() == Qt::LeftButton) {
        gestureEnded(global);
    }
    return true;
}

void DeckGridView::gestureMoved(const QPoint& global) {
    auto& g = *gesture_;
    const QPoint delta = global - g.start;
    const double distance = std::hypot(double(delta.x()), double(delta.y()));
    // Until the threshold is reached the press may still be a click: for a move, (3, 2) is 3.6 and
    // waits, (3, 3) is 4.2 and starts. Once active, the drag continues even when the pointer comes
    // back near its start.
    if (!g.active && distance < (g.resize ? kResizeThreshold : kMoveThreshold)) return;
    const PlacedTile* p = placement(g.id);
    auto* view = tileView(g.id);
    if (!p || !view) return;
    if (!g.active) {
        g.active = true;
        stopGliding(view);
        view->raise();
        if (!g.resize) {
            auto* fade = new QGraphicsOpacityEffect(view);
            fade->setOpacity(kMovingOpacity);
            view->setGraphicsEffect(fade);
        }
        // Raising the tile has put it above its own handle, so the handle is raised again.
        if (auto* handle = resizeHandle(g.id)) handle->raise();
    }
    // The whole offset since the press is applied to the placed rect, not to the current geometry,
    // so successive moves don't add up.
    const QRect base = cellRect(*p);
    if (g.resize) {
        const auto size = resizePreview(p->tile.cells(), delta.x(), delta.y(), metrics_);
        view->setGeometry(QRect(base.topLeft(), QSize(int(size.width), int(size.height))));
    } else {
        view->setGeometry(base.translated(delta));
    }
    if (auto* handle = resizeHandle(g.id))
        handle->move(view->geometry().right() + 1 + kHandleOverhang - kHandleSide,
                     view->geometry().bottom() + 1 + kHandleOverhang - kHandleSide);
}

void DeckGridView::gestureEnded(const QPoint& global) {
    // Copied because `endGesture` clears `gesture_`.
    const Gesture g = *gesture_;
    const QPoint delta = global - g.start;
    const PlacedTile* p = placement(g.id);
    // A press that never became a drag is a click: on a tile it opens the settings, on a handle it
    // does nothing.
    if (!g.active) {
        endGesture();
        if (auto* view = tileView(g.id); view && !g.resize) view->openSettings();
        return;
    }
    if (!p) {
        endGesture();
        return;
    }
    // Copied before `endGesture`, whose placement pass replaces the vector `p` points into.
    const PlacedTile moved = *p;
    DeckStore& store = services_.decks;
    if (g.resize) {
        // The tile returns to its placed size first; when the new size is refused nothing is
        // stored and it stays that way.
        endGesture();
        if (const auto cells =
                resizeTarget(placed_, moved, delta.x(), delta.y(), columns_, metrics_)) {
            DeckTile resized = moved.tile;
            resized.cellW = cells->width;
            resized.cellH = cells->height;
            store.updateTile(resized);
        }
        return;
    }
    const auto cell = moveTarget(placed_, moved, delta.x(), delta.y(), columns_, metrics_);
    if (cell) {
        PlacedTile landed = moved;
        landed.x = cell->x;
        landed.y = cell->y;
        // Must be set before `endGesture`, which otherwise snaps the tile back to its old cell.
        landing_.emplace(moved.tile.id, cellRect(landed));
    }
    endGesture();
    // The store is written last, when the gesture is closed and the landing rect is in place for
    // whatever placement the change leads to.
    if (cell) store.moveTile(moved.tile.id, cell->x, cell->y);
}

// Puts the tile back at its placement, or leaves one that is landing where it was let go; a
// store change that follows moves it on from there.
void DeckGridView::endGesture() {
    if (!gesture_) return;
    const Uuid id = gesture_->id;
    // Cleared before the final `place`, which would skip the tile if its drag still counted as
    // active.
    gesture_.reset();
    if (auto* view = tileView(id)) {
        view->setGraphicsEffect(nullptr);
        const PlacedTile* p = placement(id);
        if (p && !(landing_ && landing_->first == id)) view->setGeometry(cellRect(*p));
    }
    // Sets the handle back at the tile's corner and starts the glide of a landing tile.
    place(false);
}

}  // namespace qm
