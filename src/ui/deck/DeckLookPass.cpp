/*
 * Connects the change signals of the deck's models to one coalesced request, whose pass calls the
 * owner's callback. The deck store has its own connection because its changes also raise a flag,
 * which tells the callback whether the tiles themselves may have changed or only what their looks
 * read.
 */
#include "ui/deck/DeckLookPass.h"

#include "app/CueController.h"
#include "app/DeckReadView.h"
#include "app/LayoutStore.h"
#include "app/RecordingController.h"
#include "audio/AudioMixerEngine.h"
#include "control/deck/DeckStore.h"
#include "control/presenter/PresenterEngine.h"
#include "media/FireGraphicStore.h"
#include "media/SFXStore.h"
#include "outputs/StreamDestinationStore.h"
#include "outputs/StreamingEngine.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"
#include "ui/kit/CoalescedRefresh.h"

namespace qm {

DeckLookPass::DeckLookPass(const DeckReadView& deck, QObject* owner, std::function<void(bool)> pass)
    : QObject(owner),
      pass_(std::move(pass)),
      coalesced_(new CoalescedRefresh(this, [this] { runNow(); })) {
    connect(&deck.decks, &DeckStore::changed, this, [this] {
        // The flag is raised before the request, so the pass that follows reports the change. It
        // starts out true, so the first pass counts as a deck change.
        deckChanged_ = true;
        request();
    });
    auto* c = coalesced_;
    deck.watchSwitches(this, [c] { c->request(); });
    c->watch(&deck.cues, &CueController::fireStateChanged);
    c->watch(&deck.recording, &RecordingController::recordingStateChanged);
    // Both switchers are watched alike, so a change in either one asks for a pass.
    for (const SwitcherEngine* switcher : {&deck.switcher, &deck.verticalSwitcher}) {
        c->watch(switcher, &SwitcherEngine::stateChanged);
        c->watch(switcher, &SwitcherEngine::programSceneChanged);
        c->watch(switcher, &SwitcherEngine::previewSceneChanged);
    }
    c->watch(&deck.streaming, &StreamingEngine::statesChanged);
    c->watch(&deck.streamStore, &StreamDestinationStore::destinationsChanged);
    const AudioMixerEngine& mixer = deck.audioMixer;
    c->watch(&mixer, &AudioMixerEngine::channelsChanged);
    c->watch(&mixer, &AudioMixerEngine::monitorsChanged);
    c->watch(&mixer, &AudioMixerEngine::programChanged);
    c->watch(&mixer, &AudioMixerEngine::sfxPlayingChanged);
    c->watch(&deck.layouts, &LayoutStore::layoutsChanged);
    c->watch(&deck.transitionStore, &TransitionStore::transitionsChanged);
    c->watch(&deck.fireStore, &FireGraphicStore::graphicsChanged);
    c->watch(&deck.sfxStore, &SFXStore::soundsChanged);
    c->watch(&deck.presenter, &PresenterEngine::changed);
}

void DeckLookPass::request() { coalesced_->request(); }

void DeckLookPass::runNow() {
    const bool deckChanged = deckChanged_;
    // Cleared before the callback runs, so a deck change made during the pass is kept for the next
    // one.
    deckChanged_ = false;
    pass_(deckChanged);
}

}  // namespace qm
