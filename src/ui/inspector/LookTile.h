#pragma once

#include <QFrame>
#include <QImage>
#include <functional>

#include "render/VideoEffectPreset.h"

class QLabel;
class QMenu;

namespace qm {

// One look in the looks sheet: its thumbnail (the symbol until a picture arrives), name and
// number of effects. A click applies it; the context menu offers "Apply", and for the operator's
// own looks "Rename…" and "Delete".
class LookTile : public QFrame {
    Q_OBJECT
  public:
    struct Actions {
        std::function<void()> apply;
        std::function<void()> rename;  // null for a built-in look
        std::function<void()> remove;  // null for a built-in look
    };

    LookTile(const VideoEffectPreset& look, Actions actions, QWidget* parent = nullptr);

    void setImage(const QImage& image);
    bool hasImage() const { return hasImage_; }
    QString name() const;
    QMenu* makeMenu(QWidget* parent) const;

  signals:
    // The tile came into view for the first time.
    void firstShown();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    Actions actions_;
    QWidget* thumbnail_;
    QLabel* name_;
    bool hasImage_ = false;
    bool shown_ = false;
};

}  // namespace qm
