/*
 * Restores a window's geometry once on construction, then watches the window's events and stores
 * the geometry again as it changes.
 */
#include "ui/kit/WindowFrameAutosave.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

#include "base/Settings.h"

namespace qm {

WindowFrameAutosave::WindowFrameAutosave(QWidget& window, Settings& settings, std::string name,
                                         QSize defaultSize)
    : QObject(&window),
      window_(window),
      settings_(settings),
      name_(std::move(name)),
      defaultSize_(defaultSize) {
    // Restored before the filter is installed, so the events this causes are not saved. Being the
    // window's child, this object is deleted with it.
    restore();
    window_.installEventFilter(this);
}

void WindowFrameAutosave::restore() {
    const auto stored = settings_.stringValue(name_);
    if (stored) {
        const QByteArray geometry = QByteArray::fromBase64(QByteArray::fromStdString(*stored),
                                                           QByteArray::AbortOnBase64DecodingErrors);
        // Malformed base64 decodes to an empty array and falls through to the default size, as
        // does geometry the window rejects.
        if (!geometry.isEmpty() && window_.restoreGeometry(geometry)) {
            return;
        }
    }
    // A first start on a small screen opens within it; a stored frame is fitted by Qt itself.
    QSize size = defaultSize_;
    if (const QScreen* screen = window_.screen()) {
        size = size.boundedTo(screen->availableGeometry().size());
    }
    // The minimum size is applied last and wins over the screen: a default of 1200×800 on a
    // 1024×700 area becomes 1024×700, but a minimum width of 1100 makes it 1100×700.
    window_.resize(size.expandedTo(window_.minimumSize()));
}

void WindowFrameAutosave::save() {
    settings_.setString(name_, window_.saveGeometry().toBase64().toStdString());
}

bool WindowFrameAutosave::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
                // Moves and resizes of a hidden window, such as those made while it is set up,
                // don't replace the stored frame.
                if (window_.isVisible()) {
                    save();
                }
                break;
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::Close:
                save();
                break;
            default:
                break;
        }
    }
    // The base class returns false, so the window still handles the event.
    return QObject::eventFilter(watched, event);
}

}  // namespace qm
