#pragma once

#include <QPushButton>

namespace qm {

// An output's mute button: its title with "speaker.slash.fill" while muted, the sounding symbol
// otherwise; caption bold, full width, red while muted.
class StripMuteLabel : public QPushButton {
    Q_OBJECT
  public:
    explicit StripMuteLabel(QWidget* parent = nullptr);
    void showState(const QString& title, bool muted,
                   const char* soundingSymbol = "speaker.wave.2.fill");
};

// A removable monitor strip's "Remove" button.
class RemoveOutputLabel : public QPushButton {
    Q_OBJECT
  public:
    explicit RemoveOutputLabel(QWidget* parent = nullptr);
};

}  // namespace qm
