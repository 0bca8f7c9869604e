#pragma once

#include "ui/kit/RoundedPanel.h"

class QPushButton;
class QVBoxLayout;

namespace qm {

class AppModel;

// Above the monitors while the show needs a permission it does not have: one line per warning
// and the button to the system's privacy settings. Hidden when there is nothing to warn about.
class PermissionWarningBox : public RoundedPanel {
    Q_OBJECT
  public:
    explicit PermissionWarningBox(AppModel& model, QWidget* parent = nullptr);

    QPushButton& settingsButton() const { return *settings_; }
    QStringList lines() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh();

    AppModel& model_;
    QVBoxLayout* lines_;
    QPushButton* settings_;
};

}  // namespace qm
