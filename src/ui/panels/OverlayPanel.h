#pragma once

#include <QWidget>

namespace qm {

class HostClock;
class OverlayContentView;

// The transparent, borderless window over a whole display. On X11 it is an override-redirect
// ARGB window above managed windows; click-through is set on its QWindow so that switching does
// not re-create the native window.
class OverlayPanel : public QWidget {
    Q_OBJECT
  public:
    explicit OverlayPanel(const HostClock& clock);

    OverlayContentView& content() { return *content_; }
    void setClickThrough(bool clickThrough);

  private:
    OverlayContentView* content_;
};

}  // namespace qm
