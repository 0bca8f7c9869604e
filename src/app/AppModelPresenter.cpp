/*
 * Keeps three things in step for presenter mode: the engine's state (target, mode, zoom), the ink
 * store, and the optional bar and overlay windows. Showing the tools or choosing one first picks
 * the target again from Program; the overlay then appears if that target is a display. Ending a
 * tool returns the engine to idle and makes the overlay non-interactive, while hiding the tools
 * also drops zoom, ink and target. The bar's visibility in the engine decides which window IDs are
 * kept out of screen captures, so it has to be set before the exclusions are recomputed. Pointer
 * events move the zoom while no tool is active.
 */
#include <charconv>

#include "app/AppModel.h"
#include "app/ports/PresenterPanels.h"
#include "base/Settings.h"
#include "control/presenter/AnnotationSource.h"
#include "control/presenter/InkStore.h"
#include "control/presenter/PresenterEngine.h"
#include "platform/capture/PointerMonitor.h"
#include "scene/BaseSource.h"
#include "sources/ScreenCaptureSource.h"
#include "switcher/SwitcherEngine.h"

// Presenter mode as the model drives it: the target picked from Program, the tools, the zoom,
// the bar and overlay windows kept out of display captures, pointer follow, and mini mode.

namespace qm {

namespace {

bool isPresentable(SourceKind kind) {
    return kind == SourceKind::display || kind == SourceKind::window ||
           kind == SourceKind::application;
}

// "display:<n>": the last non-empty piece after a ':' as an unsigned 32-bit decimal.
std::optional<std::uint32_t> displayNumber(const BaseSource& source) {
    if (source.kind() != SourceKind::display) return std::nullopt;
    // Trailing colons are dropped first, so "display:3:" gives 3 just as "display:3" does.
    std::string_view id = source.id();
    while (!id.empty() && id.back() == ':') id.remove_suffix(1);
    const auto colon = id.rfind(':');
    const std::string_view piece = colon == std::string_view::npos ? id : id.substr(colon + 1);
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
    // from_chars stops at the first character that is not a digit, so the end check rejects
    // "display:3x"; a number above 4294967295 comes back as an error.
    if (piece.empty() || error != std::errc() || end != piece.data() + piece.size())
        return std::nullopt;
    return number;
}

// 0 stands for "no window"; updateCaptureExclusions drops it.
std::uint32_t windowIDOf(const auto& port) { return port ? port->windowID() : 0; }

}  // namespace

void AppModel::installPresenterMouseMonitors() {
    // The flag is set only once a pointer port exists, so a call without one leaves a later call
    // free to start the monitor, and a repeated call does not start it twice.
    if (!env_.ports.pointer || pointerMonitorStarted_) return;
    pointerMonitorStarted_ = true;
    env_.ports.pointer->start(weakly([](AppModel& model) { model.presenterFollowPointer(); }));
}

void AppModel::wirePresenterPanels() {
    if (auto& overlay = env_.ports.presenterOverlay) {
        overlay->onExitInteractive = weakly([](AppModel& model) {
            // Posted instead of called directly, because ending the tool calls back into the
            // overlay that is reporting the exit.
            model.postGuarded(0, [](AppModel& m) { m.endPresenterTool(); });
        });
        overlay->onCompositingMissing = weakly([](AppModel& model) {
            model.appendLog("Presenter drawing needs a compositing window manager.");
        });
    }
    if (auto& bar = env_.ports.presenterBar) {
        bar->onClosed = weakly([](AppModel& model) {
            // hidePresenterTools clears barVisible before it hides the bar, so a close reported by
            // that very hide stops here instead of starting the teardown again.
            if (model.presenter_->barVisible()) model.hidePresenterTools();
        });
    }
}

void AppModel::togglePresenterBar() {
    auto& bar = env_.ports.presenterBar;
    // The window itself is asked when there is one; the engine's flag answers only when no bar
    // port is set.
    const bool barShown = bar ? bar->isVisible() : presenter_->barVisible();
    if (barShown)
        hidePresenterTools();
    else
        showPresenterTools();
}

void AppModel::showPresenterTools() {
    // Must come before the overlay step, which reads the display number chosen here. A window or
    // application target has no such number, so the bar then appears without an overlay.
    refreshPresenterTarget();
    presenter_->setBarVisible(true);
    if (auto& bar = env_.ports.presenterBar) bar->show();
    if (const auto display = presenter_->targetDisplayID()) showOverlay(*display);
    updateCaptureExclusions();
}

void AppModel::hidePresenterTools() {
    endPresenterTool();
    presenter_->resetZoom();
    presenterInk_->store()->clear();
    presenter_->setBarVisible(false);
    if (auto& bar = env_.ports.presenterBar) bar->hide();
    if (auto& overlay = env_.ports.presenterOverlay) overlay->hide();
    presenter_->setTarget(std::nullopt, std::nullopt, std::nullopt);
    // Runs after barVisible is false, so the excluded set becomes empty and the captures are
    // refreshed if it was not empty before.
    updateCaptureExclusions();
}

void AppModel::showOverlay(std::uint32_t displayID) {
    if (auto& overlay = env_.ports.presenterOverlay) overlay->show(displayID, presenter_);
}

void AppModel::setOverlayInteractive(bool interactive) {
    if (auto& overlay = env_.ports.presenterOverlay) overlay->setInteractive(interactive);
}

void AppModel::endPresenterTool() {
    // The spotlight lives in the ink store and not in the mode, so it is removed here, while the
    // mode still tells that it was on. Other ink stays until the tools are hidden.
    if (presenter_->mode() == PresenterEngine::Mode::spotlight)
        presenterInk_->store()->setSpotlight(std::nullopt);
    presenter_->setMode(PresenterEngine::Mode::idle);
    setOverlayInteractive(false);
}

void AppModel::refreshPresenterTarget() {
    const MixerScene& program = switcher_->programScene();
    const LayerState* chosenLayer = nullptr;
    std::shared_ptr<BaseSource> chosen;
    for (const auto& layer : program.layers) {
        if (layer.hidden) continue;
        auto source = sourceWithID(layer.sourceID);
        if (!source || !isPresentable(source->kind())) continue;
        const auto area = [](const LayerState& l) { return l.size.width * l.size.height; };
        if (!chosenLayer || area(layer) > area(*chosenLayer)) {
            chosenLayer = &layer;
            chosen = std::move(source);
        }
    }
    if (!chosen) {
        presenter_->setTarget(std::nullopt, std::nullopt, std::nullopt);
        if (auto& overlay = env_.ports.presenterOverlay) overlay->hide();
        return;
    }
    presenter_->setTarget(chosen->id(), displayNumber(*chosen), chosen->displayName());
    // The ink buffer takes the pixel size of the target's latest frame; before a first frame
    // arrives it keeps the size it had.
    if (const auto frame = chosen->latestPixelBuffer())
        presenterInk_->setBufferSize(frame->width(), frame->height());
}

void AppModel::setPresenterMode(PresenterEngine::Mode mode) {
    // Choosing the active tool again switches it off.
    if (presenter_->mode() == mode) {
        endPresenterTool();
        return;
    }
    refreshPresenterTarget();
    const auto display = presenter_->targetDisplayID();
    // Drawing tools need a display to lay the overlay on. For other targets the call ends here and
    // the mode stays as it was.
    if (!display) return;
    showOverlay(*display);
    presenter_->setMode(mode);
    setOverlayInteractive(true);
    updateCaptureExclusions();
}

void AppModel::togglePresenterZoom() {
    if (presenter_->mode() == PresenterEngine::Mode::zoomInteract) {
        endPresenterTool();
        return;
    }
    refreshPresenterTarget();
    if (const auto display = presenter_->targetDisplayID()) {
        showOverlay(*display);
        presenter_->setMode(PresenterEngine::Mode::zoomInteract);
        setOverlayInteractive(true);
        return;
    }
    // With no display there is nothing to interact on, so the engine zooms by itself and the mode
    // does not change.
    presenter_->zoomToDoubleIfFull();
}

void AppModel::resetPresenterZoom() {
    presenter_->resetZoom();
    endPresenterTool();
}

void AppModel::updateCaptureExclusions() {
    std::set<std::uint32_t> windows;
    if (presenter_->barVisible()) {
        for (const std::uint32_t id :
             {windowIDOf(env_.ports.presenterBar), windowIDOf(env_.ports.presenterOverlay)}) {
            if (id >= 1) windows.insert(id);
        }
    }
    // The excluded set is shared by the screen captures, not held per source. Leaving when it is
    // unchanged spares them a refresh; otherwise the new set must be stored before the sources are
    // told to reread it.
    if (windows == ScreenCaptureSource::excludedWindowIDs()) return;
    ScreenCaptureSource::setExcludedWindowIDs(std::move(windows));
    for (const auto& source : sources_) {
        if (auto* capture = dynamic_cast<ScreenCaptureSource*>(source.get()))
            capture->refreshExclusions();
    }
}

void AppModel::presenterFollowPointer() {
    // Following needs the bar shown, no active tool, the setting on, a zoomed picture and a
    // display target; a tool in use would otherwise have the picture move under it.
    const auto display = presenter_->targetDisplayID();
    if (!presenter_->barVisible() || presenter_->mode() != PresenterEngine::Mode::idle ||
        !PresenterEngine::followEnabled(env_.settings) || !presenter_->isZoomed() || !display ||
        !env_.ports.pointer)
        return;
    const auto frame = env_.ports.pointer->displayFrame(*display);
    const auto pointer = env_.ports.pointer->pointerPosition();
    if (!frame || !pointer || frame->size.width <= 0 || frame->size.height <= 0) return;
    // The right and bottom edges are outside, so the position passed on is at least 0 and below 1.
    // On a display starting at x 1920 and 1920 wide, pointer x 2880 gives 0.5, and x 3840 is
    // ignored.
    if (pointer->x < frame->minX() || pointer->x >= frame->minX() + frame->size.width ||
        pointer->y < frame->minY() || pointer->y >= frame->minY() + frame->size.height)
        return;
    // X screens grow downwards like the engine's coordinates: no flip.
    presenter_->follow({(pointer->x - frame->minX()) / frame->size.width,
                        (pointer->y - frame->minY()) / frame->size.height});
}

void AppModel::setPresenterInkFadeMinutes(int minutes) {
    // The store counts in seconds and the setting in minutes: 5 is handed over as 300 and saved as
    // 5.
    presenterInk_->store()->setFadeAfter(minutes * 60.0);
    settings_->setPresenterInkFadeMinutes(minutes);
}

bool AppModel::miniMode() const { return env_.ports.miniMode && env_.ports.miniMode->isActive(); }

void AppModel::toggleMiniMode() {
    auto& mini = env_.ports.miniMode;
    if (!mini) return;
    if (mini->isActive())
        mini->exit();
    else
        mini->enter();
}

}  // namespace qm
