/*
 * Connects the presenter bar and mini mode to the studio's controllers by forwarding each call.
 * Both classes hold references to the controllers, which must therefore outlive them; only the
 * compositor may disappear earlier. Mini mode also gathers the signals of several parts into a
 * single changed signal, after which its user asks for the current state again.
 */
#include "ui/panels/StudioPanelActions.h"

#include "app/DeckController.h"
#include "app/PresenterController.h"
#include "app/RecordingController.h"
#include "app/TileLooks.h"
#include "audio/AudioMixerEngine.h"
#include "control/presenter/AnnotationSource.h"
#include "control/presenter/InkStore.h"
#include "render/CompositorEngine.h"
#include "switcher/SwitcherEngine.h"

namespace qm {

PresenterEngine& PresentingBarActions::presenter() { return presenting_.presenter(); }

// The store pointer is dereferenced unchecked, so a store must exist before the bar asks for the
// ink.
InkStore& PresentingBarActions::ink() { return *presenting_.presenterInk().store(); }

void PresentingBarActions::togglePresenterZoom() { presenting_.togglePresenterZoom(); }

void PresentingBarActions::resetPresenterZoom() { presenting_.resetPresenterZoom(); }

void PresentingBarActions::setPresenterMode(PresenterEngine::Mode mode) {
    presenting_.setPresenterMode(mode);
}

// Moving the struct moves the weak pointer, but its reference members still name the caller's
// objects. Each source signal is connected directly to changed, so no slot stands between.
StudioMiniModeActions::StudioMiniModeActions(Studio studio) : studio_(std::move(studio)) {
    connect(&studio_.recording, &RecordingController::recordingStateChanged, this,
            &MiniModeActions::changed);
    connect(&studio_.program, &SwitcherEngine::programSceneChanged, this,
            &MiniModeActions::changed);
    connect(&studio_.program, &SwitcherEngine::stateChanged, this, &MiniModeActions::changed);
    connect(&studio_.audioMixer, &AudioMixerEngine::channelsChanged, this,
            &MiniModeActions::changed);
}

bool StudioMiniModeActions::isRecording() const { return studio_.recording.isRecording(); }

TileLook StudioMiniModeActions::tileLook(const DeckTile& tile) const {
    // The qm:: prefix is required: inside this class a plain tileLook finds the member function,
    // which hides the free one.
    return qm::tileLook(studio_.deck.deckView(), tile);
}

void StudioMiniModeActions::performDeckTile(const DeckTile& tile) {
    studio_.deck.performDeckTile(tile);
}

void StudioMiniModeActions::toggleMiniMode() { studio_.presenting.toggleMiniMode(); }

PixelBufferRef StudioMiniModeActions::programPixelBuffer() const {
    // lock() keeps the compositor alive for the length of the call. Once it is gone the result is
    // null, which callers have to expect.
    const auto engine = studio_.engine.lock();
    return engine ? engine->programPixelBuffer() : nullptr;
}

}  // namespace qm
