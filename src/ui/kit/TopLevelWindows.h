#pragma once

class QWindow;
class QWidget;

namespace qm {

// Tool windows, pop-ups and tool tips: the floating panels, which the studio's window
// switching leaves alone.
bool isPanelWindow(const QWindow& window);
// The widget a top-level window belongs to, null for a bare QWindow.
QWidget* widgetOf(QWindow* window);
// Shows or hides through the widget when there is one, so that its state stays right.
void setWindowShown(QWindow* window, bool shown);
// Shows, raises and activates.
void bringForward(QWindow* window);

}  // namespace qm
