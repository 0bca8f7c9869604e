/*
 * Wraps the overlay content in a frameless window that stays on top and lets input through from
 * the start.
 */
#include "ui/panels/OverlayPanel.h"

#include <QVBoxLayout>
#include <QWindow>

#include "ui/panels/OverlayContentView.h"

namespace qm {

OverlayPanel::OverlayPanel(const HostClock& clock)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::Tool),
      content_(new OverlayContentView(clock, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    // The native window must exist before setClickThrough runs, because windowHandle() returns
    // null until it has been created.
    create();
    setClickThrough(true);
}

void OverlayPanel::setClickThrough(bool clickThrough) {
    windowHandle()->setFlag(Qt::WindowTransparentForInput, clickThrough);
}

}  // namespace qm
