/*
 * Switches between the ordinary windows and one floating panel. enter() builds the panel if
 * needed, records which windows it hides and shows the panel; exit() reverses this from the
 * recorded list. Closing the panel by its own button arrives through windowWillClose() and ends in
 * the same exit().
 */
#include "ui/panels/MiniModeController.h"

#include <QApplication>
#include <QWindow>

#include "base/MainQueue.h"
#include "ui/kit/TopLevelWindows.h"
#include "ui/panels/FittedFloatingPanel.h"
#include "ui/panels/FloatingPanel.h"
#include "ui/panels/MiniModeActions.h"
#include "ui/panels/MiniModeView.h"

namespace qm {

MiniModeController::MiniModeController(Settings& settings, MainQueue& mainQueue,
                                       const HostClock& clock)
    : settings_(settings), mainQueue_(mainQueue), clock_(clock) {}

// Defined here because destroying the unique_ptr members needs the complete types, which the
// header only declares.
MiniModeController::~MiniModeController() = default;

void MiniModeController::setActions(std::unique_ptr<MiniModeActions> actions) {
    actions_ = std::move(actions);
}

void MiniModeController::build() {
    // The view keeps a reference to the actions object, so that object has to stay in place once
    // the panel is built.
    view_ = new MiniModeView(*actions_, clock_, makeDeckView_ ? makeDeckView_() : nullptr);
    window_ = std::make_unique<FittedFloatingPanel>(
        settings_,
        FittedFloatingPanel::Options{
            "Quillmarrow", "QMMiniMode", {120, 120}, {kMinimumWidth, kMinimumHeight}},
        view_, [this] { windowWillClose(); });
}

FloatingPanel* MiniModeController::panel() const { return window_ ? &window_->panel() : nullptr; }

void MiniModeController::enter() {
    if (!actions_) return;
    if (!window_) build();
    window_->fit();
    hiddenWindows_.clear();
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || isPanelWindow(*window) ||
            !window->title().contains("Quillmarrow"))
            continue;
        // Held as QPointer, so a window destroyed during mini mode reads as null and exit() skips
        // it.
        hiddenWindows_.emplace_back(window);
    }
    for (const auto& window : hiddenWindows_) setWindowShown(window, false);
    window_->panel().show();
    window_->panel().restackOnTop();
    isActive_ = true;
}

void MiniModeController::exit() {
    isActive_ = false;
    if (window_) window_->panel().hide();
    // If entering hid nothing, the first window that is not a panel is brought forward, so leaving
    // does not end with no window raised.
    if (hiddenWindows_.empty()) {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (isPanelWindow(*window)) continue;
            bringForward(window);
            break;
        }
    }
    for (const auto& window : hiddenWindows_)
        if (window) bringForward(window);
    hiddenWindows_.clear();
}

// The close button only hides the panel; leaving mini mode waits for the close to finish.
void MiniModeController::windowWillClose() {
    mainQueue_.post(lifetime_.guard([this] {
        // Checked when the posted call runs, so an exit() that happened in the meantime is not
        // repeated.
        if (isActive_) exit();
    }));
}

}  // namespace qm
