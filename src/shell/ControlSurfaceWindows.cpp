/*
 * Creates the presenter overlay, presenter bar and mini mode controllers, then binds them to the
 * model's operations. This takes two steps because the model is handed these controllers as ports:
 * the constructor fills the empty slots of the environment before a model is built from it, and
 * attach runs once that model exists. Only controllers made here are kept as members, so a port
 * supplied by the caller is left untouched by both steps.
 */
#include "shell/ControlSurfaceWindows.h"

#include "app/AppModel.h"
#include "app/ports/DisplayFrames.h"
#include "ui/deck/MiniDeckView.h"
#include "ui/deck/StudioDeckServices.h"
#include "ui/panels/MiniModeController.h"
#include "ui/panels/PresenterBarController.h"
#include "ui/panels/PresenterOverlayController.h"
#include "ui/panels/StudioPanelActions.h"

namespace qm {

ControlSurfaceWindows::ControlSurfaceWindows(AppEnvironment& environment)
    : mainQueue_(environment.mainQueue), clock_(environment.hostClock) {
    auto& ports = environment.ports;
    // A port that is already set leaves overlay_ null, and the wiring below tests for that null.
    // The same goes for bar_ and miniMode_.
    if (!ports.presenterOverlay) {
        overlay_ = std::make_shared<PresenterOverlayController>(
            captureDisplayFrames(environment.screens), environment.mainQueue,
            environment.hostClock);
        ports.presenterOverlay = overlay_;
    }
    if (!ports.presenterBar) {
        bar_ = std::make_shared<PresenterBarController>(environment.settings, environment.mainQueue,
                                                        environment.hostClock);
        ports.presenterBar = bar_;
    }
    if (!ports.miniMode) {
        miniMode_ = std::make_shared<MiniModeController>(
            environment.settings, environment.mainQueue, environment.hostClock);
        ports.miniMode = miniMode_;
    }
    // The bar stays above the overlay whenever the overlay comes to the front.
    if (overlay_ && bar_) {
        QObject::connect(overlay_.get(), &PresenterOverlayController::cameToFront, bar_.get(),
                         &PresenterBarController::restackAboveOverlay);
    }
}

ControlSurfaceWindows::~ControlSurfaceWindows() = default;

void ControlSurfaceWindows::attach(AppModel& model) {
    if (bar_) {
        // The screenshot callback holds a reference to the model, so the model must be alive
        // whenever the bar runs it.
        bar_->setActions(std::make_unique<PresentingBarActions>(
            model.presenting(), [&model] { model.captures().screenshot(); }));
    }
    if (!miniMode_) return;
    miniMode_->setActions(std::make_unique<StudioMiniModeActions>(StudioMiniModeActions::Studio{
        model.recording(), model.streaming(), model.deckStore(), model.deck(), model.presenting(),
        model.switcher(), model.audioMixer(), model.engineHandle()}));
    // Each call allocates a new view. The lambda reads mainQueue_ and clock_ through this, so this
    // object must outlive its use.
    miniMode_->setDeckView([this, &model]() -> QWidget* {
        return new MiniDeckView(studioDeckServices(
            {model.deck(), model.deckStore(), model.audioMixer(), model.cues(), model.fireStore(),
             model.overlayStore(), model.hotkeys(), model.engineHandle()},
            mainQueue_, clock_));
    });
}

}  // namespace qm
