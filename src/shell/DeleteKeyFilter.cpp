/*
 * Turns a raw key event into a DeleteKeyPress and lets a handler decide whether the application
 * still sees it. eventFilter picks the one delivery that counts, describe translates the key and
 * the focus situation, and the handler's answer becomes the filter's result. describe reads no
 * application state of its own, so it can be called with chosen widgets.
 */
#include "shell/DeleteKeyFilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace qm {

namespace {
// inherits also matches base classes by name, so a QSpinBox counts through QAbstractSpinBox.
bool isTextInput(const QWidget* widget) {
    if (!widget) return false;
    for (const char* type : {"QLineEdit", "QTextEdit", "QPlainTextEdit", "QAbstractSpinBox"}) {
        if (widget->inherits(type)) return true;
    }
    return false;
}
}  // namespace

DeleteKeyFilter::DeleteKeyFilter(Handler handler, const QWidget* mainWindow)
    : handler_(std::move(handler)), mainWindow_(mainWindow) {}

std::optional<DeleteKeyPress> DeleteKeyFilter::describe(int qtKey, const QWidget* focus,
                                                        const QWidget* keyWindow,
                                                        const QWidget* mainWindow) {
    DeleteKeyPress press;
    if (qtKey == Qt::Key_Backspace)
        press.keyCode = DeleteKeyPress::kDelete;
    else if (qtKey == Qt::Key_Delete)
        press.keyCode = DeleteKeyPress::kForwardDelete;
    else
        return std::nullopt;
    press.focusInTextInput = isTextInput(focus);
    if (keyWindow) press.keyWindowTitle = keyWindow->windowTitle().toStdString();
    // The null test matters: without it, no active window and a null mainWindow would compare
    // equal and report the main window as key.
    press.keyWindowIsMain = keyWindow && keyWindow == mainWindow;
    return press;
}

bool DeleteKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    // A press passes the filter once for every widget it propagates through: take the first.
    QWidget* keyWindow = QApplication::activeWindow();
    // With no focus widget, the active window is taken as the receiver.
    QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : keyWindow;
    if (watched != receiver) return false;
    const auto press = describe(static_cast<QKeyEvent*>(event)->key(), QApplication::focusWidget(),
                                keyWindow, mainWindow_);
    // True stops the event here; another key or a declined press gives false and travels on.
    return press && handler_(*press);
}

}  // namespace qm
