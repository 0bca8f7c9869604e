#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace qm {

class AIUsageStore;

// What the AI generations cost today, this week and this month, and the month's spending against
// the cap when one is set. Read-only; figured from the store at each change and each showing.
class AIUsagePanel : public QWidget {
    Q_OBJECT
  public:
    explicit AIUsagePanel(AIUsageStore& usage, QWidget* parent = nullptr);

    QLabel* todayText() const { return totals_[0]; }
    QLabel* weekText() const { return totals_[1]; }
    QLabel* monthText() const { return totals_[2]; }
    QWidget* capRow() const { return cap_; }
    QProgressBar* capBar() const { return capBar_; }
    QLabel* capValue() const { return capValue_; }

    void refresh();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    AIUsageStore& usage_;
    QLabel* totals_[3];
    QWidget* cap_;
    QProgressBar* capBar_;
    QLabel* capValue_;
};

}  // namespace qm
