#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace qm {

class AudioRouting;
class StatusDot;

// Whether the companion audio devices are on the sound server, and their install and removal.
class AudioSettingsPane : public QWidget {
    Q_OBJECT
  public:
    explicit AudioSettingsPane(AudioRouting& routing, QWidget* parent = nullptr);

    StatusDot* statusDot() const { return dot_; }
    QLabel* statusText() const { return status_; }
    QPushButton* installButton() const { return install_; }
    QPushButton* uninstallButton() const { return uninstall_; }

    void refresh();

  private:
    AudioRouting& routing_;
    StatusDot* dot_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* install_ = nullptr;
    QPushButton* uninstall_ = nullptr;
};

}  // namespace qm
