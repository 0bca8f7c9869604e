/*
 * Lays the presenter's panel over a display and repaints it while it is up. Showing looks up the
 * display's frame, makes the panel if there is none, checks for compositing, then binds the engine
 * and starts the redraw timer. Hiding stops the timer and makes the panel click-through again
 * before it disappears. Interaction is switched separately and needs a panel from an earlier show.
 */
#include "ui/panels/PresenterOverlayController.h"

#include <utility>

#include "base/MainQueueTimer.h"
#include "platform/x11/X11WindowStacking.h"
#include "ui/panels/OverlayContentView.h"
#include "ui/panels/OverlayPanel.h"
#include "ui/panels/QtX11.h"

namespace qm {

PresenterOverlayController::PresenterOverlayController(DisplayFrameLookup displays,
                                                       MainQueue& mainQueue, const HostClock& clock)
    : displays_(std::move(displays)), mainQueue_(mainQueue), clock_(clock) {}

// Defined here because the header only forward-declares the types its unique_ptr members hold. The
// timer is declared after the panel, so it is destroyed first and its view pointer stays valid.
PresenterOverlayController::~PresenterOverlayController() = default;

void PresenterOverlayController::show(std::uint32_t displayID,
                                      const std::shared_ptr<PresenterEngine>& engine) {
    const auto frame = displays_(displayID);
    if (!frame) {
        hide();
        return;
    }
    if (!panel_) {
        panel_ = std::make_unique<OverlayPanel>(clock_);
        panel_->content().onExitInteractive = [this] {
            if (onExitInteractive) onExitInteractive();
        };
    }
    // Must follow the creation of the panel, since the check reads its window id. The flag is
    // never cleared, so a missing compositor is reported once, while later shows still check
    // again.
    if (!windowsAreComposited()) {
        if (!compositingReported_ && onCompositingMissing) onCompositingMissing();
        compositingReported_ = true;
        hide();
        return;
    }
    panel_->setGeometry(int(frame->minX()), int(frame->minY()), int(frame->width()),
                        int(frame->height()));
    panel_->content().bind(engine);
    panel_->show();
    redraw_ = std::make_unique<MainQueueTimer>(mainQueue_, clock_);
    redraw_->start(
        kRedrawInterval, [view = &panel_->content()] { view->update(); },
        MainQueueTimer::FirstTick::afterInterval);
    emit cameToFront();
}

void PresenterOverlayController::hide() {
    redraw_.reset();
    setInteractive(false);
    if (panel_) panel_->hide();
}

// Without a panel the request is dropped, not remembered. A hidden panel takes the mode but is
// neither raised nor focused.
void PresenterOverlayController::setInteractive(bool interactive) {
    if (!panel_) return;
    panel_->setClickThrough(!interactive);
    panel_->content().setInteractive(interactive);
    if (interactive && panel_->isVisible()) {
        panel_->raise();
        panel_->activateWindow();
        panel_->content().setFocus();
        emit cameToFront();
    }
}

std::uint32_t PresenterOverlayController::windowID() const {
    return panel_ ? std::uint32_t(panel_->winId()) : 0;
}

// Only X11 can lack a compositor; other platforms always composite.
bool PresenterOverlayController::windowsAreComposited() const {
    auto* connection = qtX11Connection();
    return !connection || compositingManagerRunning(connection, xcb_window_t(panel_->winId()));
}

}  // namespace qm
