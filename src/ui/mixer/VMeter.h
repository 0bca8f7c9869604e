#pragma once

#include <QWidget>

#include "ui/mixer/MeterFill.h"
#include "ui/mixer/MeterMath.h"

namespace qm {

// A plain vertical level bar with the scale's grid lines; the caller gives its size. It repaints
// only when what it would draw differs from what it drew last.
class VMeter : public QWidget {
    Q_OBJECT
  public:
    explicit VMeter(QWidget* parent = nullptr);

    void setLevel(float level);
    void setForceRed(bool forceRed);
    float level() const { return level_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Look {
        int fillQuarters = 0;
        MeterZone zone = MeterZone::green;
        bool forceRed = false;
        bool operator==(const Look&) const = default;
    };
    Look look() const;
    void refresh();

    float level_ = 0;
    bool forceRed_ = false;
    Look drawn_;
    MeterFill fill_{"vmeter", Qt::Vertical, 3};
};

}  // namespace qm
