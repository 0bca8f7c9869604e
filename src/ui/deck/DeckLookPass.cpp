#include "ui/deck/DeckLookPass.h"

#include "app/AppModel.h"
#include "app/CueController.h"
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

DeckLookPass::DeckLookPass(AppModel& model, QObject* owner, std::function<void(bool)> pass)
    : QObject(owner),
      pass_(std::move(pass)),
      coalesced_(new CoalescedRefresh(this, [this] { runNow(); })) {
    connect(&model.deckStore(), &DeckStore::changed, this, [this] {
        deckChanged_ = true;
        request();
    });
    auto* c = coalesced_;
    c->watch(&model, &AppModel::nowPlayingSFXIDChanged);
    c->watch(&model.cues(), &CueController::fireStateChanged);
    c->watch(&model, &AppModel::ndiSendingChanged);
    c->watch(&model, &AppModel::settingsChanged);
    c->watch(&model.recording(), &RecordingController::recordingStateChanged);
    for (SwitcherEngine* switcher : {&model.switcher(), &model.verticalSwitcher()}) {
        c->watch(switcher, &SwitcherEngine::stateChanged);
        c->watch(switcher, &SwitcherEngine::programSceneChanged);
        c->watch(switcher, &SwitcherEngine::previewSceneChanged);
    }
    c->watch(&model.streaming(), &StreamingEngine::statesChanged);
    c->watch(&model.streamStore(), &StreamDestinationStore::destinationsChanged);
    AudioMixerEngine& mixer = model.audioMixer();
    c->watch(&mixer, &AudioMixerEngine::channelsChanged);
    c->watch(&mixer, &AudioMixerEngine::monitorsChanged);
    c->watch(&mixer, &AudioMixerEngine::programChanged);
    c->watch(&mixer, &AudioMixerEngine::sfxPlayingChanged);
    c->watch(&model.layoutStore(), &LayoutStore::layoutsChanged);
    c->watch(&model.transitionStore(), &TransitionStore::transitionsChanged);
    c->watch(&model.fireStore(), &FireGraphicStore::graphicsChanged);
    c->watch(&model.sfxStore(), &SFXStore::soundsChanged);
    c->watch(&model.presenter(), &PresenterEngine::changed);
}

void DeckLookPass::request() { coalesced_->request(); }

void DeckLookPass::runNow() {
    const bool deckChanged = deckChanged_;
    deckChanged_ = false;
    pass_(deckChanged);
}

}  // namespace qm
