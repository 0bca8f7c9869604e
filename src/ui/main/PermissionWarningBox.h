#pragma once

#include <functional>

#include "ui/kit/RoundedPanel.h"

class QPushButton;
class QVBoxLayout;

namespace qm {

class StudioSettings;

// Above the monitors while the show needs a permission it does not have: one line per warning
// and the button to the system's privacy settings. Hidden when there is nothing to warn about.
class PermissionWarningBox : public RoundedPanel {
    Q_OBJECT
  public:
    // Calls `changed` at every change of the show's sources or of the devices, for as long as
    // `receiver` lives.
    using WatchShow = std::function<void(QObject* receiver, std::function<void()> changed)>;

    PermissionWarningBox(StudioSettings& settings, const WatchShow& watchShow,
                         QWidget* parent = nullptr);

    QPushButton& settingsButton() const { return *settings_; }
    QStringList lines() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh();

    StudioSettings& studio_;
    QVBoxLayout* lines_;
    QPushButton* settings_;
};

}  // namespace qm
