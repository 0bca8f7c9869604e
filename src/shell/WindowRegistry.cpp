/*
 * Makes top-level windows on demand from a fixed list of kinds and keeps them by identifier.
 * Opening looks for a live window first, builds one from its kind if there is none, then shows and
 * raises it. The map holds guarded pointers, so a window destroyed elsewhere reads as null.
 */
#include "shell/WindowRegistry.h"

#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/kit/WindowFrameAutosave.h"

namespace qm {

WindowRegistry::WindowRegistry(Settings& settings, std::vector<WindowKind> kinds)
    : settings_(settings), kinds_(std::move(kinds)) {}

WindowRegistry::~WindowRegistry() {
    for (auto& [id, window] : windows_) {
        // A window that is already gone is null here, and deleting null does nothing.
        delete window;
    }
}

QWidget* WindowRegistry::window(const QString& id) const {
    const auto found = windows_.find(id);
    return found == windows_.end() ? nullptr : found->second.data();
}

bool WindowRegistry::isIdentified(const QWidget* window) const {
    for (const auto& [id, held] : windows_) {
        if (held == window) {
            return true;
        }
    }
    return false;
}

QWidget* WindowRegistry::openWindow(const QString& id) {
    QWidget* target = window(id);
    // Null means never opened or destroyed since; both lead to a new window, which replaces the
    // old entry.
    if (!target) {
        const auto kind = std::find_if(kinds_.begin(), kinds_.end(),
                                       [&](const WindowKind& k) { return k.id == id; });
        if (kind == kinds_.end()) {
            return nullptr;
        }
        target = makeWindow(*kind);
        windows_[id] = target;
    }
    target->show();
    target->raise();
    target->activateWindow();
    return target;
}

QWidget* WindowRegistry::makeWindow(const WindowKind& kind) {
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(kind.id);
    window->setWindowTitle(kind.title);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(kind.makeContent());
    if (kind.defaultSize.isEmpty()) {
        // As tall as the content where the screen has room; adjusting alone stops at two thirds.
        const QSize room = window->screen()->availableGeometry().size();
        // The minimum is applied last and wins: a hint of 700x1200 with 1920x1040 available gives
        // 700x1040, unless the minimum is taller.
        window->resize(window->sizeHint().boundedTo(room).expandedTo(window->minimumSizeHint()));
    } else if (kind.frameName.empty()) {
        window->resize(kind.defaultSize);
    } else {
        new WindowFrameAutosave(*window, settings_, kind.frameName, kind.defaultSize);
    }
    return window;
}

}  // namespace qm
