/*
 * Turns mouse presses and drags on the Preview picture into layer edits on the switcher, and
 * paints the selection outline. A press decides what is being dragged and copies the starting
 * layers into drag_; each move then works out the edit from that start and the pointer's present
 * place and sends it to the switcher at once; a release just clears drag_. Nothing here stores the
 * scene: layers are read from the switcher whenever needed, and its change signals trigger the
 * repaint. Layer positions and sizes are fractions of the canvas, while hit tests and corner maths
 * run in widget pixels.
 */
#include "ui/editing/LayerHandles.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "switcher/SwitcherEngine.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

// `offset` turned by the layer's rotation (radians, clockwise on screen).
QPointF turned(QPointF offset, double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    return {c * offset.x() - s * offset.y(), s * offset.x() + c * offset.y()};
}

}  // namespace

LayerHandles::LayerHandles(SwitcherEngine& switcher, double aspect, QWidget* parent)
    : QWidget(parent), switcher_(switcher), aspect_(aspect) {
    // Without a system background the picture underneath shows through wherever paintEvent draws
    // nothing.
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(false);
    connect(&switcher_, &SwitcherEngine::previewSceneChanged, this, qOverload<>(&QWidget::update));
    connect(&switcher_, &SwitcherEngine::stateChanged, this, &LayerHandles::followEditingModes);
    followEditingModes();
}

// Mouse transparency lets presses reach the widget underneath while crop or mask editing is on. It
// runs on each stateChanged, and once from the constructor for a mode that is already on.
void LayerHandles::followEditingModes() {
    setAttribute(Qt::WA_TransparentForMouseEvents, editingElsewhere());
    update();
}

bool LayerHandles::editingElsewhere() const {
    return switcher_.cropEditing() || switcher_.maskEditing();
}

// A widget wider than the aspect gets bars left and right, otherwise top and bottom. For 1000×450
// at 16:9, 1000/450 is above 1.78, so the canvas is 450 × 16/9 = 800 wide and starts at x = 100. A
// widget without area gives an empty rectangle.
QRectF LayerHandles::canvasRect() const {
    const double w = width(), h = height();
    if (w <= 0 || h <= 0) return {};
    if (w / h > aspect_) {
        const double fitted = h * aspect_;
        return {(w - fitted) / 2, 0, fitted, h};
    }
    const double fitted = w / aspect_;
    return {0, (h - fitted) / 2, w, fitted};
}

QPointF LayerHandles::toWidget(Point canvas) const {
    const QRectF box = canvasRect();
    return {box.left() + canvas.x * box.width(), box.top() + canvas.y * box.height()};
}

// The inverse of toWidget. It divides by the canvas size, so canvasRect() must not be empty.
Point LayerHandles::toCanvas(QPointF widget) const {
    const QRectF box = canvasRect();
    return {(widget.x() - box.left()) / box.width(), (widget.y() - box.top()) / box.height()};
}

// The pointer leads into the switcher's own layer list, so use it before the scene changes; a drag
// keeps copies instead. An unknown id gives null.
const LayerState* LayerHandles::layer(const Uuid& id) const {
    const auto& layers = switcher_.previewScene().layers;
    const auto found =
        std::find_if(layers.begin(), layers.end(), [&](const LayerState& l) { return l.id == id; });
    return found == layers.end() ? nullptr : &*found;
}

std::vector<const LayerState*> LayerHandles::groupMembers(const Uuid& groupID) const {
    std::vector<const LayerState*> members;
    for (const auto& l : switcher_.previewScene().layers)
        if (l.groupID == groupID) members.push_back(&l);
    return members;
}

// Joins the members' unrotated boxes, so a rotated member may stick out. Hidden members count too.
// Members spanning x 0 to 0.5 and 0.5 to 1 give a box from 0 to 1; a group with no members gives a
// null box.
QRectF LayerHandles::groupBox(const Uuid& groupID) const {
    QRectF box;
    for (const LayerState* member : groupMembers(groupID)) {
        const QRectF own(member->center.x - member->size.width / 2,
                         member->center.y - member->size.height / 2, member->size.width,
                         member->size.height);
        box = box.isNull() ? own : box.united(own);
    }
    return box;
}

std::array<QPointF, 4> LayerHandles::corners(const LayerState& l) const {
    const QRectF box = canvasRect();
    const QPointF centre = toWidget(l.center);
    // Sizes become pixels before the turn: canvas units differ in length across and down, so
    // turning in those units would skew the box.
    const double halfW = l.size.width * box.width() / 2, halfH = l.size.height * box.height() / 2;
    std::array<QPointF, 4> result;
    const int signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i)
        result[i] = centre + turned({signs[i][0] * halfW, signs[i][1] * halfH}, l.rotation);
    return result;
}

std::optional<Uuid> LayerHandles::layerAt(QPointF point) const {
    // A layer may reach past the canvas, but its part over the letterbox bars can't be hit.
    if (!canvasRect().contains(point)) return std::nullopt;
    const auto& layers = switcher_.previewScene().layers;
    const LayerState* top = nullptr;
    std::size_t topIndex = 0;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const LayerState& l = layers[i];
        if (l.hidden) continue;
        const auto box = corners(l);
        if (!QPolygonF(QList<QPointF>(box.begin(), box.end()))
                 .containsPoint(point, Qt::OddEvenFill))
            continue;
        // The highest zOrder wins, and on a tie the later layer in the list: zOrders 1, 3, 3 pick
        // the third.
        if (!top || l.zOrder > top->zOrder || (l.zOrder == top->zOrder && i > topIndex)) {
            top = &l;
            topIndex = i;
        }
    }
    return top ? std::optional(top->id) : std::nullopt;
}

// Both pressing and painting ask this, so corner squares are drawn only on a layer that they can
// resize.
bool LayerHandles::fixed(const LayerState& l) const { return l.locked || l.cornerPin.has_value(); }

// Tests a square of 6 pixels each way around each corner, along the widget's axes even for a
// rotated box. The signs follow the corner order of corners(), so the two tables must stay alike.
// On a tiny box where squares overlap, the first match wins.
std::optional<std::pair<int, int>> LayerHandles::cornerAt(const std::array<QPointF, 4>& box,
                                                          QPointF point) const {
    const int signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const double reach = kCornerHitSize / 2.0;
    for (int i = 0; i < 4; ++i) {
        const QPointF d = point - box[i];
        if (std::abs(d.x()) <= reach && std::abs(d.y()) <= reach)
            return std::pair{signs[i][0], signs[i][1]};
    }
    return std::nullopt;
}

// Records where every member starts, so each move can apply the total offset or scale to unchanged
// values and rounding doesn't build up. The caller sets the drag kind.
void LayerHandles::startGroupDrag(const Uuid& groupID, QPointF point) {
    drag_.groupID = groupID;
    drag_.startPoint = point;
    drag_.startGroupBox = groupBox(groupID);
    for (const LayerState* member : groupMembers(groupID)) {
        drag_.startCenters[member->id] = member->center;
        drag_.startStates[member->id] = *member;
    }
}

void LayerHandles::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || editingElsewhere()) return;
    const QPointF point = event->position();
    // Starting from an empty drag means that every early return below leaves the kind at none, and
    // the moves that follow are ignored.
    drag_ = {};
    drag_.startPoint = point;
    // A selected group: its corners scale it, its box moves it.
    if (const auto& group = switcher_.selectedGroupID(); group && !switcher_.selectedLayerID()) {
        const QRectF box = groupBox(*group);
        const std::array<QPointF, 4> boxCorners = {
            toWidget({box.left(), box.top()}), toWidget({box.right(), box.top()}),
            toWidget({box.right(), box.bottom()}), toWidget({box.left(), box.bottom()})};
        const bool locked = switcher_.isGroupLocked(*group);
        // Corners go before the box, because a quarter of each corner's hit square lies inside it
        // and would otherwise start a move.
        if (const auto corner = cornerAt(boxCorners, point); corner && !locked) {
            startGroupDrag(*group, point);
            drag_.kind = DragKind::scaleGroup;
            drag_.cornerX = corner->first;
            drag_.cornerY = corner->second;
            return;
        }
        if (QRectF(boxCorners[0], boxCorners[2]).normalized().contains(point)) {
            if (!locked) {
                startGroupDrag(*group, point);
                drag_.kind = DragKind::moveGroup;
            }
            // A locked group still swallows the press, so a click inside its box doesn't select a
            // member.
            return;
        }
    }
    // The selected layer's corners resize it.
    if (const auto& selected = switcher_.selectedLayerID()) {
        // Tested before layerAt, so a corner can be grabbed even where another layer covers it or
        // where the pointer is just outside the box.
        if (const LayerState* current = layer(*selected); current && !fixed(*current)) {
            if (const auto corner = cornerAt(corners(*current), point)) {
                drag_.kind = DragKind::resizeLayer;
                drag_.startLayer = *current;
                drag_.cornerX = corner->first;
                drag_.cornerY = corner->second;
                return;
            }
        }
    }
    const auto hit = layerAt(point);
    if (hit != switcher_.selectedLayerID()) switcher_.setSelectedLayerID(hit);
    if (!hit) return;
    const LayerState& picked = *layer(*hit);
    if (fixed(picked)) return;
    drag_.kind = DragKind::moveLayer;
    drag_.startLayer = picked;
    // The kind stays moveLayer; the filled groupID is what tells mouseMoveEvent to take the peers
    // along.
    if (picked.groupID) startGroupDrag(*picked.groupID, point);
}

void LayerHandles::mouseMoveEvent(QMouseEvent* event) {
    if (drag_.kind == DragKind::none) return;
    const QPointF point = event->position();
    const QRectF box = canvasRect();
    // The offset counts from the press, not from the last move, in canvas units: 80 pixels on an
    // 800-pixel canvas is 0.1.
    const double dx = (point.x() - drag_.startPoint.x()) / box.width();
    const double dy = (point.y() - drag_.startPoint.y()) / box.height();
    switch (drag_.kind) {
        case DragKind::moveLayer: {
            LayerState moved = drag_.startLayer;
            moved.center = {drag_.startLayer.center.x + dx, drag_.startLayer.center.y + dy};
            switcher_.updateLayer(moved);
            if (drag_.groupID)
                switcher_.moveGroupPeers(*drag_.groupID, moved.id, drag_.startCenters, dx, dy);
            break;
        }
        case DragKind::resizeLayer:
            resizeLayerTo(point);
            break;
        case DragKind::moveGroup:
            switcher_.moveGroup(*drag_.groupID, drag_.startCenters, dx, dy);
            break;
        case DragKind::scaleGroup:
            scaleGroupTo(point);
            break;
        case DragKind::none:
            break;
    }
}

// Takes a 400×225 layer centred on an 800×450 canvas, with its lower right corner dragged 100
// pixels right. The width becomes 500, a factor of 1.25; with the aspect locked the height becomes
// 281.25. The centre moves by (50, 28.125) pixels, and the stored size goes from 0.5 to 0.625 both
// ways.
void LayerHandles::resizeLayerTo(QPointF point) {
    const LayerState& start = drag_.startLayer;
    const QRectF box = canvasRect();
    const double width = start.size.width * box.width(), height = start.size.height * box.height();
    const QPointF centre = toWidget(start.center);
    // In the layer's own axes, around its starting centre.
    const QPointF local = turned(point - centre, -start.rotation);
    const QPointF opposite(-drag_.cornerX * width / 2, -drag_.cornerY * height / 2);
    // Measured from the fixed corner towards the dragged one; a pointer beyond the fixed corner
    // gives 0 rather than a flipped layer.
    double newWidth = std::max(drag_.cornerX * (local.x() - opposite.x()), 0.0);
    double newHeight = std::max(drag_.cornerY * (local.y() - opposite.y()), 0.0);
    if (switcher_.lockAspectRatio() && width > 0 && height > 0) {
        const double fx = newWidth / width, fy = newHeight / height;
        // The side whose factor is further from 1 leads, and the other follows it.
        if (std::abs(fx - 1) >= std::abs(fy - 1))
            newHeight = height * fx;
        else
            newWidth = width * fy;
    }
    newWidth = std::max(newWidth, kMinimumSide * box.width());
    newHeight = std::max(newHeight, kMinimumSide * box.height());
    // Placing the new centre half a size away from the opposite corner is what keeps that corner
    // still, also when the minimum size has taken over.
    const QPointF newLocalCentre =
        opposite + QPointF(drag_.cornerX * newWidth / 2, drag_.cornerY * newHeight / 2);
    LayerState resized = start;
    resized.center = toCanvas(centre + turned(newLocalCentre, start.rotation));
    resized.size = {newWidth / box.width(), newHeight / box.height()};
    switcher_.updateLayer(resized);
}

// Works in canvas units from the corner opposite the dragged one. A box from 0.2 to 0.6 both ways,
// dragged by its lower right corner to (0.8, 0.5), gives sx = 0.6/0.4 = 1.5 and sy = 0.3/0.4 =
// 0.75; with the aspect locked, sy becomes 1.5 too.
void LayerHandles::scaleGroupTo(QPointF point) {
    const QRectF start = drag_.startGroupBox;
    // A flat box has no factor to measure and would divide by zero.
    if (start.width() <= 0 || start.height() <= 0) return;
    const Point anchor{drag_.cornerX > 0 ? start.left() : start.right(),
                       drag_.cornerY > 0 ? start.top() : start.bottom()};
    const Point at = toCanvas(point);
    double sx = std::max(drag_.cornerX * (at.x - anchor.x), 0.0) / start.width();
    double sy = std::max(drag_.cornerY * (at.y - anchor.y), 0.0) / start.height();
    if (switcher_.lockAspectRatio()) {
        if (std::abs(sx - 1) >= std::abs(sy - 1))
            sy = sx;
        else
            sx = sy;
    }
    switcher_.scaleGroup(*drag_.groupID, drag_.startStates, anchor, sx, sy);
}

// The moves have already applied every change, so there is nothing left to commit.
void LayerHandles::mouseReleaseEvent(QMouseEvent*) { drag_ = {}; }

void LayerHandles::paintEvent(QPaintEvent*) {
    if (editingElsewhere()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = themeColor(ThemeColor::accent);
    const auto drawCorners = [&](const std::array<QPointF, 4>& box) {
        painter.setPen(QPen(accent, 1));
        painter.setBrush(Qt::white);
        const double half = kCornerSize / 2.0;
        for (const QPointF& corner : box)
            painter.drawRect(
                QRectF(corner.x() - half, corner.y() - half, kCornerSize, kCornerSize));
    };
    // The same test as in mousePressEvent, so the outline on screen is the one a press acts on: a
    // selected layer takes precedence over its group.
    if (const auto& group = switcher_.selectedGroupID(); group && !switcher_.selectedLayerID()) {
        const QRectF box = groupBox(*group);
        if (box.isNull()) return;
        const std::array<QPointF, 4> outline = {
            toWidget({box.left(), box.top()}), toWidget({box.right(), box.top()}),
            toWidget({box.right(), box.bottom()}), toWidget({box.left(), box.bottom()})};
        painter.setPen(QPen(accent, 1.5, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(QPolygonF(QList<QPointF>(outline.begin(), outline.end())));
        if (!switcher_.isGroupLocked(*group)) drawCorners(outline);
        return;
    }
    const auto& selected = switcher_.selectedLayerID();
    const LayerState* current = selected ? layer(*selected) : nullptr;
    // A hidden layer can stay selected but gets no outline.
    if (!current || current->hidden) return;
    const auto box = corners(*current);
    painter.setPen(QPen(accent, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(QPolygonF(QList<QPointF>(box.begin(), box.end())));
    if (!fixed(*current)) drawCorners(box);
}

}  // namespace qm
