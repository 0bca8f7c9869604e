#include "ui/panels/AppModelPanelActions.h"

#include "audio/AudioMixerEngine.h"
#include "control/presenter/AnnotationSource.h"
#include "control/presenter/InkStore.h"
#include "render/CompositorEngine.h"
#include "switcher/SwitcherEngine.h"

namespace qm {

PresenterEngine& AppModelPresenterBarActions::presenter() {
    return model_.presenting().presenter();
}

InkStore& AppModelPresenterBarActions::ink() { return *model_.presenting().presenterInk().store(); }

AppModelMiniModeActions::AppModelMiniModeActions(AppModel& model)
    : model_(model), weakModel_(&model) {
    connect(&model.recording(), &RecordingController::recordingStateChanged, this,
            &MiniModeActions::changed);
    auto& program = model.switcher();
    connect(&program, &SwitcherEngine::programSceneChanged, this, &MiniModeActions::changed);
    connect(&program, &SwitcherEngine::stateChanged, this, &MiniModeActions::changed);
    connect(&model.audioMixer(), &AudioMixerEngine::channelsChanged, this,
            &MiniModeActions::changed);
}

PixelBufferRef AppModelMiniModeActions::programPixelBuffer() const {
    return weakModel_ ? weakModel_->engine().programPixelBuffer() : nullptr;
}

}  // namespace qm
