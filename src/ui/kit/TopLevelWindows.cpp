/*
 * Shows, hides and activates top-level windows through their QWidget where one exists, and
 * directly on the QWindow otherwise.
 */
#include "ui/kit/TopLevelWindows.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace qm {

bool isPanelWindow(const QWindow& window) {
    const auto type = window.type();
    // Compared whole, because the window types share bits and a bit test would match others.
    return type == Qt::Tool || type == Qt::Popup || type == Qt::ToolTip;
}

QWidget* widgetOf(QWindow* window) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window) return widget;
    return nullptr;
}

void setWindowShown(QWindow* window, bool shown) {
    if (QWidget* widget = widgetOf(window))
        widget->setVisible(shown);
    else
        window->setVisible(shown);
}

void bringForward(QWindow* window) {
    // Shown first, since a hidden window can't be raised or activated.
    setWindowShown(window, true);
    if (QWidget* widget = widgetOf(window)) {
        widget->raise();
        widget->activateWindow();
    } else {
        window->raise();
        window->requestActivate();
    }
}

}  // namespace qm
