#pragma once

#include <QWidget>
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "base/Geometry.h"
#include "base/Uuid.h"
#include "scene/LayerState.h"

namespace qm {

class SwitcherEngine;

// The on-canvas handles of a switcher's Preview, laid over its monitor's picture: a click selects
// the topmost visible layer under the pointer (none clears the selection), a drag inside the
// selected box moves it (its group's peers follow), and the four corner squares resize it with
// the opposite corner fixed, in the layer's own axes. A selected group moves and scales as one.
// Locked and corner-pinned layers select but never move; while crop or mask editing is on the
// handles draw nothing and take no input. Points map to canvas units through the letterbox of
// the canvas's aspect. Main thread only.
class LayerHandles : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kCornerSize = 8;
    static constexpr int kCornerHitSize = 12;
    static constexpr double kMinimumSide = 0.02;

    LayerHandles(SwitcherEngine& switcher, double aspect, QWidget* parent = nullptr);

    // The canvas inside the widget, letterboxed at the aspect.
    QRectF canvasRect() const;
    // The topmost visible layer whose box holds the point (widget coordinates).
    std::optional<Uuid> layerAt(QPointF point) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    enum class DragKind { none, moveLayer, resizeLayer, moveGroup, scaleGroup };
    struct Drag {
        DragKind kind = DragKind::none;
        QPointF startPoint;
        LayerState startLayer;
        // Corner being dragged: -1 or +1 along each of the box's own axes.
        int cornerX = 0, cornerY = 0;
        std::optional<Uuid> groupID;
        std::map<Uuid, Point> startCenters;
        std::map<Uuid, LayerState> startStates;
        QRectF startGroupBox;  // canvas units
    };

    void followEditingModes();
    bool editingElsewhere() const;
    const LayerState* layer(const Uuid& id) const;
    std::vector<const LayerState*> groupMembers(const Uuid& groupID) const;
    QRectF groupBox(const Uuid& groupID) const;  // canvas units
    // The box's corners in widget coordinates, in the order (-,-), (+,-), (+,+), (-,+).
    std::array<QPointF, 4> corners(const LayerState& layer) const;
    QPointF toWidget(Point canvas) const;
    Point toCanvas(QPointF widget) const;
    std::optional<std::pair<int, int>> cornerAt(const std::array<QPointF, 4>& box,
                                                QPointF point) const;
    bool fixed(const LayerState& layer) const;
    void startGroupDrag(const Uuid& groupID, QPointF point);
    void resizeLayerTo(QPointF point);
    void scaleGroupTo(QPointF point);

    SwitcherEngine& switcher_;
    double aspect_;
    Drag drag_;
};

}  // namespace qm
