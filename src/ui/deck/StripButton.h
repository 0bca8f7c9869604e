#pragma once

#include <QAbstractButton>
#include <QColor>

#include "ui/deck/CachedPainting.h"

namespace qm {

// The deck strips' flat toggle (AIR, CUE, MON, AFV, MUTE): filled with its colour at 85 % and
// outlined in it while on, a faint fill with a quiet outline while off.
class StripButton : public QAbstractButton {
    Q_OBJECT
  public:
    StripButton(const QString& text, QColor color, bool compact, QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return on_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void draw(QPainter& painter) const;

    QColor color_;
    bool compact_;
    bool on_ = false;
    CachedPainting picture_;  // keyed by the label
};

}  // namespace qm
