#pragma once

#include <QWidget>

class QPushButton;

namespace qm {

class AudioRouting;
class StatusChip;

// The audio devices step: the three companion devices, whether all three are on the sound
// server, and one button that adds them.
class AudioPage : public QWidget {
    Q_OBJECT
  public:
    explicit AudioPage(AudioRouting& routing, QWidget* parent = nullptr);

    StatusChip* chip() const { return chip_; }
    QPushButton* installButton() const { return install_; }

    void refresh();

  private:
    AudioRouting& routing_;
    StatusChip* chip_;
    QPushButton* install_;
};

}  // namespace qm
