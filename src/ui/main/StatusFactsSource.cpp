#include "ui/main/StatusFactsSource.h"

#include "app/AppModel.h"

namespace qm {

ModelStatusFacts::ModelStatusFacts(AppModel& model, QObject* parent)
    : StatusFactsSource(parent), model_(model) {
    auto forward = [this] { emit changed(); };
    connect(&model.devices(), &DeviceCatalog::extensionStatusChanged, this, forward);
    connect(&model.watchers(), &Watchers::ndiSourceNamesChanged, this, forward);
    connect(&model.recording(), &RecordingController::recordingStateChanged, this, forward);
    connect(&model.stats(), &StatusStats::changed, this, forward);
    connect(&model.ndi(), &NDIController::ndiSendingChanged, this, forward);
    connect(&model.audioRouting(), &AudioRouting::audioDriverInstalledChanged, this, forward);
    connect(&model.library(), &SourceLibrary::sourcesChanged, this, forward);
    connect(&model.settings(), &StudioSettings::settingsChanged, this, forward);
}

StatusFacts ModelStatusFacts::facts() const {
    StatusFacts facts;
    facts.extensionStatus = model_.devices().extensionStatus();
    facts.audioDriverInstalled = model_.audioRouting().audioDriverInstalled();
    facts.ndiSending = model_.ndi().ndiSending();
    facts.ndiSourceCount = model_.watchers().ndiSourceNames().size();
    facts.ndiAvailable = model_.ndi().ndiAvailable();
    facts.sourceCount = model_.library().sources().size();
    facts.isRecording = model_.recording().isRecording();
    facts.isCapturingLoop = model_.recording().isCapturingLoop();
    return facts;
}

}  // namespace qm
