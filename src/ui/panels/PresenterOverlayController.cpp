#include "ui/panels/PresenterOverlayController.h"

#include <algorithm>

#include "base/MainQueueTimer.h"
#include "platform/capture/ScreenCaptureBackend.h"
#include "platform/x11/X11WindowStacking.h"
#include "ui/panels/OverlayContentView.h"
#include "ui/panels/OverlayPanel.h"
#include "ui/panels/QtX11.h"

namespace qm {
namespace {

std::optional<CaptureDisplay> findDisplay(ScreenCaptureBackend& screens, std::uint32_t id) {
    const auto content = screens.shareableContent(true);
    if (!content) return std::nullopt;
    const auto& displays = content->displays;
    const auto it = std::find_if(displays.begin(), displays.end(),
                                 [id](const CaptureDisplay& d) { return d.displayID == id; });
    if (it == displays.end()) return std::nullopt;
    return *it;
}

}  // namespace

PresenterOverlayController::PresenterOverlayController(ScreenCaptureBackend& screens,
                                                       MainQueue& mainQueue, const HostClock& clock)
    : screens_(screens), mainQueue_(mainQueue), clock_(clock) {}

PresenterOverlayController::~PresenterOverlayController() = default;

void PresenterOverlayController::show(std::uint32_t displayID,
                                      const std::shared_ptr<PresenterEngine>& engine) {
    const auto display = findDisplay(screens_, displayID);
    if (!display) {
        hide();
        return;
    }
    if (!panel_) {
        panel_ = std::make_unique<OverlayPanel>(clock_);
        panel_->content().onExitInteractive = [this] {
            if (onExitInteractive) onExitInteractive();
        };
    }
    if (!windowsAreComposited()) {
        if (!compositingReported_ && onCompositingMissing) onCompositingMissing();
        compositingReported_ = true;
        hide();
        return;
    }
    panel_->setGeometry(display->x, display->y, display->width, display->height);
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
