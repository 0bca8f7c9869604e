/*
 * Sets up a focusless window that stays on top and can be dragged by its bare area. A press either
 * starts a system move or keeps an offset that later mouse moves use until release.
 */
#include "ui/panels/FloatingPanel.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QWindow>

#include "platform/x11/X11WindowStacking.h"
#include "ui/panels/QtX11.h"

namespace qm {

FloatingPanel::FloatingPanel(const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    setWindowTitle(title);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void FloatingPanel::restackOnTop() {
    raise();
    // Without an X11 connection, or while hidden, the raise above is all that happens.
    if (auto* connection = qtX11Connection(); connection && isVisible())
        restackAboveSiblings(connection, xcb_window_t(winId()));
}

void FloatingPanel::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted() && onClose) onClose();
}

// A press that no control took moves the window: through the window manager when one answers,
// else directly.
void FloatingPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    // The pointer's distance from the frame's corner: a press at (310, 205) on a frame at (300,
    // 200) keeps (10, 5), which each move subtracts again.
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void FloatingPanel::mouseMoveEvent(QMouseEvent* event) {
    if (dragOffset_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - *dragOffset_);
}

void FloatingPanel::mouseReleaseEvent(QMouseEvent*) { dragOffset_.reset(); }

}  // namespace qm
