#pragma once

#include <QPoint>
#include <QWidget>
#include <optional>

#include "scene/MixerScene.h"

class QHBoxLayout;
class QLabel;

namespace qm {

class LayoutThumbnail;

// One layout in the layouts view: a grid cell (thumbnail over the name bar) or a list row
// (small thumbnail beside the name). It shows the layout it is handed and reports the operator's
// gestures; the view decides what they do.
class LayoutCell : public QWidget {
    Q_OBJECT
  public:
    enum class Shape { gridCell, listRow };
    static constexpr int kRowHeight = 34;

    LayoutCell(Shape shape, QWidget* parent = nullptr);

    void show(const MixerScene& layout, bool loaded, bool selected);
    const MixerScene& layout() const { return layout_; }
    bool loaded() const { return loaded_; }
    LayoutThumbnail* thumbnail() const { return thumbnail_; }
    // The badges shown, by their tooltips.
    QStringList badges() const;

  signals:
    void clicked();
    void renameRequested();
    void deleteRequested();
    void menuRequested(const QPoint& globalPosition);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    Shape shape_;
    MixerScene layout_;
    bool loaded_ = false;
    bool selected_ = false;
    LayoutThumbnail* thumbnail_;
    QLabel* name_;
    QLabel* loadedBadge_;
    QLabel* transitionBadge_;
    QLabel* verticalBadge_;
    QWidget* outline_ = nullptr;  // grid cells only
    std::optional<QPoint> pressedAt_;
};

// The text a dragged layout carries: "scene:" and its id in upper case.
QString layoutDragText(const Uuid& id);

}  // namespace qm
