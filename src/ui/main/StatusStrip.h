#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace qm {

class StatusStats;

// The toolbar's one-line read-out: disk free, frame rate and the REC and LIVE pills, redrawn
// whenever the counters change.
class StatusStrip : public QWidget {
    Q_OBJECT
  public:
    explicit StatusStrip(StatusStats& stats, QWidget* parent = nullptr);

    QLabel& diskText() const { return *diskText_; }
    QLabel& fpsText() const { return *fpsText_; }

  private:
    void refresh();

    StatusStats& stats_;
    QLabel* diskSymbol_;
    QLabel* diskText_;
    QLabel* fpsSymbol_;
    QLabel* fpsText_;
    QLabel* recording_;
    QLabel* live_;
};

}  // namespace qm
