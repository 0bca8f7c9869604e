/*
 * Collects the status facts from the studio's objects whenever they are asked for and caches
 * nothing. Signals from eight objects are merged into one changed() without data, so a listener
 * calls facts() again for a fresh snapshot.
 */
#include "ui/main/StatusFactsSource.h"

#include "app/AppModel.h"

namespace qm {

ModelStatusFacts::ModelStatusFacts(Studio studio, QObject* parent)
    : StatusFactsSource(parent), studio_(std::move(studio)) {
    // One handler serves every connection. Giving this object as the context ends the connections
    // when it is destroyed; the studio's objects are held by reference and must outlive it.
    auto forward = [this] { emit changed(); };
    connect(&studio_.devices, &DeviceCatalog::extensionStatusChanged, this, forward);
    connect(&studio_.watchers, &Watchers::ndiSourceNamesChanged, this, forward);
    connect(&studio_.recording, &RecordingController::recordingStateChanged, this, forward);
    connect(&studio_.stats, &StatusStats::changed, this, forward);
    connect(&studio_.ndi, &NDIController::ndiSendingChanged, this, forward);
    connect(&studio_.audioRouting, &AudioRouting::audioDriverInstalledChanged, this, forward);
    connect(&studio_.settings, &StudioSettings::settingsChanged, this, forward);
    connect(&studio_.library, &SourceLibrary::sourcesChanged, this, forward);
}

// Each call reads the current values, so a returned copy goes stale at the next changed().
StatusFacts ModelStatusFacts::facts() const {
    StatusFacts facts;
    facts.extensionStatus = studio_.devices.extensionStatus();
    facts.audioDriverInstalled = studio_.audioRouting.audioDriverInstalled();
    facts.ndiSending = studio_.ndi.ndiSending();
    facts.ndiSourceCount = studio_.watchers.ndiSourceNames().size();
    facts.ndiAvailable = studio_.ndi.ndiAvailable();
    facts.sourceCount = studio_.library.sources().size();
    facts.isRecording = studio_.recording.isRecording();
    facts.isCapturingLoop = studio_.recording.isCapturingLoop();
    return facts;
}

// The values fill the struct by position and must keep the order of its members.
ModelStatusFacts::Studio statusFactsStudio(AppModel& model) {
    return {model.devices(), model.watchers(),     model.recording(), model.stats(),
            model.ndi(),     model.audioRouting(), model.settings(),  model.library()};
}

}  // namespace qm
