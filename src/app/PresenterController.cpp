/*
 * Runs the presenter tools over the largest screen capture on Program. Opening the tools or
 * choosing one first picks the target from the Program layers, then sets the state of the shared
 * PresenterEngine and shows the overlay window, which is handed the same engine. The compositor
 * reaches that engine through the closures installed by wire(), so wire() has to run before the
 * tools can affect the picture. Marks live in the ink store, which the engine shares with the
 * AnnotationSource. The engine's bar flag decides whether the tool windows are kept out of
 * captures, so the exclusions are recomputed after it changes.
 */
#include "app/PresenterController.h"

#include <charconv>

#include "app/ports/PresenterPanels.h"
#include "base/Settings.h"
#include "control/presenter/AnnotationSource.h"
#include "control/presenter/InkStore.h"
#include "platform/capture/PointerMonitor.h"
#include "render/CompositorEngine.h"
#include "scene/BaseSource.h"
#include "sources/ScreenCaptureSource.h"
#include "switcher/SwitcherEngine.h"

namespace qm {

namespace {

// All three kinds can be the target, but only a display yields a number to place the overlay on;
// see displayNumber.
bool isPresentable(SourceKind kind) {
    return kind == SourceKind::display || kind == SourceKind::window ||
           kind == SourceKind::application;
}

// "display:<n>": the last non-empty piece after a ':' as an unsigned 32-bit decimal.
std::optional<std::uint32_t> displayNumber(const BaseSource& source) {
    if (source.kind() != SourceKind::display) return std::nullopt;
    // Trailing colons are dropped first, so "display:3:" still gives 3; an id without a colon is
    // parsed whole.
    std::string_view id = source.id();
    while (!id.empty() && id.back() == ':') id.remove_suffix(1);
    const auto colon = id.rfind(':');
    const std::string_view piece = colon == std::string_view::npos ? id : id.substr(colon + 1);
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
    // The whole piece must be used up: "3a" stops early and 4294967296 is out of range, so both
    // give no number.
    if (piece.empty() || error != std::errc() || end != piece.data() + piece.size())
        return std::nullopt;
    return number;
}

// 0 stands for no window; updateCaptureExclusions drops it.
std::uint32_t windowIDOf(const auto& port) { return port ? port->windowID() : 0; }

}  // namespace

PresenterController::PresenterController(Windows windows, Show show, InkFade inkFade,
                                         Settings& settings, const HostClock& clock,
                                         MainQueue& mainQueue)
    : windows_(std::move(windows)),
      show_(std::move(show)),
      inkFade_(std::move(inkFade)),
      settings_(settings),
      mainQueue_(mainQueue),
      presenter_(std::make_shared<PresenterEngine>()),
      presenterInk_(std::make_shared<AnnotationSource>(clock, mainQueue)) {}

PresenterController::~PresenterController() = default;

void PresenterController::wire() {
    wirePresenterTick();
    shareInkStore();
    applyInkFade();
    enterInkSource();
    startInkTimer();
    installPresenterMouseMonitors();
    wirePresenterPanels();
}

// The compositor calls the presenter on its own thread; the closures hold the presenter.
void PresenterController::wirePresenterTick() {
    show_.engine.setPresenterTick(
        [presenter = presenter_](double hostTime) { presenter->tick(hostTime); });
    show_.engine.setPresenterApply(
        [presenter = presenter_](RenderPlan plan) { return presenter->apply(std::move(plan)); });
}

void PresenterController::shareInkStore() { presenter_->setInkStore(presenterInk_->store()); }

void PresenterController::applyInkFade() {
    // The setting is in minutes and the store is given seconds: 2 becomes 120.
    presenterInk_->store()->setFadeAfter(inkFade_.minutes() * 60.0);
}

void PresenterController::enterInkSource() { show_.engine.addSource(presenterInk_); }

void PresenterController::startInkTimer() { presenterInk_->startRenderTimer(); }

void PresenterController::installPresenterMouseMonitors() {
    // The flag is set only when there is a pointer monitor, so the monitor is started at most
    // once.
    if (!windows_.pointer || pointerMonitorStarted_) return;
    pointerMonitorStarted_ = true;
    windows_.pointer->start(lifetime_.guard([this] { presenterFollowPointer(); }));
}

void PresenterController::wirePresenterPanels() {
    if (auto& overlay = windows_.overlay) {
        // Posted rather than run at once, because endPresenterTool calls back into the overlay
        // that is still delivering this callback. Both closures are guarded, since the controller
        // may go between the callback and the posted job.
        overlay->onExitInteractive = lifetime_.guard(
            [this] { mainQueue_.post(lifetime_.guard([this] { endPresenterTool(); })); });
        overlay->onCompositingMissing = lifetime_.guard(
            [this] { show_.log("Presenter drawing needs a compositing window manager."); });
    }
    if (auto& bar = windows_.bar) {
        bar->onClosed = lifetime_.guard([this] {
            // hidePresenterTools clears the flag before it hides the bar, so a close reported
            // because of that hide does not start it a second time.
            if (presenter_->barVisible()) hidePresenterTools();
        });
    }
}

void PresenterController::togglePresenterBar() {
    auto& bar = windows_.bar;
    // The window's own visibility wins; the engine's flag decides only when no bar was supplied.
    const bool barShown = bar ? bar->isVisible() : presenter_->barVisible();
    if (barShown)
        hidePresenterTools();
    else
        showPresenterTools();
}

// The target is refreshed before anything is shown, because the overlay needs its display number;
// without one only the bar opens. The exclusions come last, as they read the bar flag and the
// numbers of the windows just shown.
void PresenterController::showPresenterTools() {
    refreshPresenterTarget();
    presenter_->setBarVisible(true);
    if (auto& bar = windows_.bar) bar->show();
    if (const auto display = presenter_->targetDisplayID()) showOverlay(*display);
    updateCaptureExclusions();
}

void PresenterController::hidePresenterTools() {
    endPresenterTool();
    presenter_->resetZoom();
    presenterInk_->store()->clear();
    presenter_->setBarVisible(false);
    if (auto& bar = windows_.bar) bar->hide();
    if (auto& overlay = windows_.overlay) overlay->hide();
    presenter_->setTarget(std::nullopt, std::nullopt, std::nullopt);
    // With the flag cleared the set becomes empty, which lets captures show those windows again.
    updateCaptureExclusions();
}

void PresenterController::showOverlay(std::uint32_t displayID) {
    if (auto& overlay = windows_.overlay) overlay->show(displayID, presenter_);
}

void PresenterController::setOverlayInteractive(bool interactive) {
    if (auto& overlay = windows_.overlay) overlay->setInteractive(interactive);
}

void PresenterController::endPresenterTool() {
    // Tested before the mode changes: once it is idle, nothing here would tell that a spotlight is
    // still held in the ink store.
    if (presenter_->mode() == PresenterEngine::Mode::spotlight)
        presenterInk_->store()->setSpotlight(std::nullopt);
    presenter_->setMode(PresenterEngine::Mode::idle);
    setOverlayInteractive(false);
}

// Area is measured as laid out on Program, not as captured: a 1280x720 layer beats a 640x360 one
// whatever size their captures have. Hidden layers and layers whose source is not found do not
// compete.
void PresenterController::refreshPresenterTarget() {
    const MixerScene& program = show_.program.programScene();
    const LayerState* chosenLayer = nullptr;
    std::shared_ptr<BaseSource> chosen;
    for (const auto& layer : program.layers) {
        if (layer.hidden) continue;
        auto source = show_.sourceWithID(layer.sourceID);
        if (!source || !isPresentable(source->kind())) continue;
        const auto area = [](const LayerState& l) { return l.size.width * l.size.height; };
        // Strictly greater, so of equal layers the first in the list stays chosen; the first
        // candidate is taken even with an area of 0.
        if (!chosenLayer || area(layer) > area(*chosenLayer)) {
            chosenLayer = &layer;
            chosen = std::move(source);
        }
    }
    // Without a candidate the old target is dropped, so no tool keeps pointing at a capture that
    // has left Program.
    if (!chosen) {
        presenter_->setTarget(std::nullopt, std::nullopt, std::nullopt);
        if (auto& overlay = windows_.overlay) overlay->hide();
        return;
    }
    presenter_->setTarget(chosen->id(), displayNumber(*chosen), chosen->displayName());
    // Matches the ink's buffer to the capture's pixels; before the capture has a frame, the size
    // is left as it was.
    if (const auto frame = chosen->latestPixelBuffer())
        presenterInk_->setBufferSize(frame->width(), frame->height());
}

void PresenterController::setPresenterMode(PresenterEngine::Mode mode) {
    // Choosing the active tool again switches it off.
    if (presenter_->mode() == mode) {
        endPresenterTool();
        return;
    }
    refreshPresenterTarget();
    const auto display = presenter_->targetDisplayID();
    // A target without a display number cannot carry the overlay, so the tool is not started and
    // the current mode stays.
    if (!display) return;
    showOverlay(*display);
    presenter_->setMode(mode);
    setOverlayInteractive(true);
    updateCaptureExclusions();
}

void PresenterController::togglePresenterZoom() {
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
    // Without a display there is no overlay to take input, so the engine is asked to zoom directly
    // and the mode stays.
    presenter_->zoomToDoubleIfFull();
}

// Ends whichever tool is active, not only the zoom.
void PresenterController::resetPresenterZoom() {
    presenter_->resetZoom();
    endPresenterTool();
}

// Builds the set afresh on each call. With bar window 41 and no overlay it is {41}; with the bar
// flag off it is empty.
void PresenterController::updateCaptureExclusions() {
    std::set<std::uint32_t> windows;
    if (presenter_->barVisible()) {
        for (const std::uint32_t id : {windowIDOf(windows_.bar), windowIDOf(windows_.overlay)}) {
            if (id >= 1) windows.insert(id);
        }
    }
    // The set is common to all screen captures, so an unchanged one spares them a refresh.
    if (windows == ScreenCaptureSource::excludedWindowIDs()) return;
    ScreenCaptureSource::setExcludedWindowIDs(std::move(windows));
    for (const auto& source : show_.sources()) {
        if (auto* capture = dynamic_cast<ScreenCaptureSource*>(source.get()))
            capture->refreshExclusions();
    }
}

void PresenterController::presenterFollowPointer() {
    const auto display = presenter_->targetDisplayID();
    // An active tool stops the following, so the zoomed picture does not slide away under the
    // pointer while it is in use.
    if (!presenter_->barVisible() || presenter_->mode() != PresenterEngine::Mode::idle ||
        !PresenterEngine::followEnabled(settings_) || !presenter_->isZoomed() || !display ||
        !windows_.pointer)
        return;
    const auto frame = windows_.pointer->displayFrame(*display);
    const auto pointer = windows_.pointer->pointerPosition();
    // Empty frames are refused because the offsets are divided by these sizes below.
    if (!frame || !pointer || frame->size.width <= 0 || frame->size.height <= 0) return;
    // The right and bottom edges are outside, so each fraction runs from 0 up to, but not
    // including, 1. On a display starting at x 1920 and 1920 wide, a pointer at 2880 gives 960 /
    // 1920 = 0.5.
    if (pointer->x < frame->minX() || pointer->x >= frame->minX() + frame->size.width ||
        pointer->y < frame->minY() || pointer->y >= frame->minY() + frame->size.height)
        return;
    // X screens grow downwards like the engine's coordinates: no flip.
    presenter_->follow({(pointer->x - frame->minX()) / frame->size.width,
                        (pointer->y - frame->minY()) / frame->size.height});
}

// The stored minutes are read only by applyInkFade during wire(), so a later change has to reach
// the ink here as well.
void PresenterController::setPresenterInkFadeMinutes(int minutes) {
    presenterInk_->store()->setFadeAfter(minutes * 60.0);
    inkFade_.setMinutes(minutes);
}

bool PresenterController::miniMode() const {
    return windows_.miniMode && windows_.miniMode->isActive();
}

void PresenterController::toggleMiniMode() {
    auto& mini = windows_.miniMode;
    if (!mini) return;
    if (mini->isActive())
        mini->exit();
    else
        mini->enter();
}

}  // namespace qm
