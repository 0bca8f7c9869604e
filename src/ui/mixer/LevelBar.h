#pragma once

#include <QWidget>

#include "ui/mixer/MeterFill.h"
#include "ui/mixer/MeterMath.h"

namespace qm {

// A plain horizontal level bar, 8 points high. It repaints only when what it would draw differs
// from what it drew last, so a silent bar costs nothing at the meters' rate.
class LevelBar : public QWidget {
    Q_OBJECT
  public:
    explicit LevelBar(QWidget* parent = nullptr);

    void setLevel(float level);
    void setDim(bool dim);
    void setForceRed(bool forceRed);
    float level() const { return level_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Look {
        int fillQuarters = 0;  // 0: no fill
        MeterZone zone = MeterZone::green;
        bool dim = false;
        bool forceRed = false;
        bool operator==(const Look&) const = default;
    };
    Look look() const;
    void refresh();

    float level_ = 0;
    bool dim_ = false;
    bool forceRed_ = false;
    Look drawn_;
    MeterFill fill_{"levelBar", Qt::Horizontal, 3};
};

}  // namespace qm
