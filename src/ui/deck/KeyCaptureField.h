#pragma once

#include <QWidget>
#include <functional>

#include "ui/deck/KeyCapture.h"

namespace qm {

class MainQueue;

// The invisible field that records a hot key: one pixel, focusable, it takes the focus one
// main-queue turn after it is shown and reports every key pressed there (modifier keys alone
// aside). It claims every key before the window's shortcuts and the dialog's Return and Escape
// can, so those reach it too. Main thread only.
class KeyCaptureField : public QWidget {
    Q_OBJECT
  public:
    using OnCapture = std::function<void(const CapturedKey&)>;

    KeyCaptureField(MainQueue& mainQueue, KeyAvailabilityCheck available, OnCapture onCapture,
                    QWidget* parent = nullptr);

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    MainQueue& mainQueue_;
    KeyAvailabilityCheck available_;
    OnCapture onCapture_;
};

}  // namespace qm
