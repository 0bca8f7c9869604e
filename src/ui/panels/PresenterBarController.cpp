/*
 * Manages the presenter bar's window, which is built on the first show and then kept through
 * hiding. setActions has to come first, since show does nothing without actions. Visibility is a
 * flag maintained by show, hide and the close callback, and restacking takes effect only while it
 * is set.
 */
#include "ui/panels/PresenterBarController.h"

#include "ui/panels/FittedFloatingPanel.h"
#include "ui/panels/FloatingPanel.h"
#include "ui/panels/PeriodicRefresher.h"
#include "ui/panels/PresenterBarActions.h"
#include "ui/panels/PresenterBarView.h"

namespace qm {

PresenterBarController::PresenterBarController(Settings& settings, MainQueue& mainQueue,
                                               const HostClock& clock)
    : settings_(settings), mainQueue_(mainQueue), clock_(clock) {}

PresenterBarController::~PresenterBarController() = default;

// The view is built on a reference to these actions, so they must not be replaced after the first
// show.
void PresenterBarController::setActions(std::unique_ptr<PresenterBarActions> actions) {
    actions_ = std::move(actions);
}

// The bar keeps its natural size, never below the minimum, even when resized by hand.
void PresenterBarController::build() {
    view_ = new PresenterBarView(*actions_);
    window_ = std::make_unique<FittedFloatingPanel>(
        settings_,
        FittedFloatingPanel::Options{
            "Presenter", "QMPresenterBar", {200, 160}, {kMinimumWidth, kMinimumHeight}},
        view_, [this] { windowWillClose(); });
    FloatingPanel& panel = window_->panel();
    panel.setMinimumSize(kMinimumWidth, kMinimumHeight);
    // The panel is its parent, so the refresher and its ticks end together with the window.
    refresher_ = new PeriodicRefresher(mainQueue_, clock_, kRefreshInterval, &panel);
    connect(refresher_, &PeriodicRefresher::fired, view_, &PresenterBarView::refresh);
    connect(view_, &PresenterBarView::layoutChanged, &panel, [this] { window_->fit(); });
}

FloatingPanel* PresenterBarController::panel() const {
    return window_ ? &window_->panel() : nullptr;
}

void PresenterBarController::show() {
    if (!actions_) return;
    if (!window_) build();
    // Set before restackAboveOverlay, which does nothing while the flag is false.
    isVisible_ = true;
    window_->panel().show();
    restackAboveOverlay();
}

void PresenterBarController::hide() {
    isVisible_ = false;
    if (window_) window_->panel().hide();
}

std::uint32_t PresenterBarController::windowID() const {
    // Reads 0 until the first show has built the window.
    return window_ ? std::uint32_t(window_->panel().winId()) : 0;
}

void PresenterBarController::restackAboveOverlay() {
    if (window_ && isVisible_) window_->panel().restackOnTop();
}

void PresenterBarController::windowWillClose() {
    // Cleared before the callback, so that a listener asking isVisible already gets false.
    isVisible_ = false;
    if (onClosed) onClosed();
}

}  // namespace qm
