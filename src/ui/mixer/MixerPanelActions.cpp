/*
 * Turns the mixer panel's clicks into calls on the engine, the model or the shared view settings,
 * and keeps the small state that belongs to the panel alone. Audio changes go straight to the
 * engine and are not announced here. Changes of prompts, the armed remove button and the filter
 * editor are stored first and then announced by stateChanged(), so a listener that reads the
 * getters finds the new values. The layout flags live in ViewSettings and come back through its
 * changed signal.
 */
#include "ui/mixer/MixerPanelActions.h"

#include "audio/AudioMixerEngine.h"
#include "ui/kit/ViewSettings.h"
#include "ui/mixer/MixerModelActions.h"

namespace qm {

namespace {
// Added to the host clock's reading in restartAudio(), so it has to be in that clock's unit.
constexpr double restartQuietSeconds = 1.0;
// The same id is passed on each request for system audio, so repeated requests name one channel.
constexpr const char* systemAudioID = "sysaudio";
}  // namespace

MixerPanelActions::MixerPanelActions(AudioMixerEngine& engine, MixerModelActions& model,
                                     ViewSettings& views, MainQueue& mainQueue,
                                     const HostClock& clock, QObject* parent)
    : QObject(parent),
      engine_(engine),
      model_(model),
      views_(views),
      mainQueue_(mainQueue),
      clock_(clock) {
    // Another view may switch the shared layout flags.
    connect(&views, &ViewSettings::changed, this, [this](const QString& changed) {
        // The signal names the setting by its key; a key that matches neither flag is ignored, so
        // unrelated settings do not redraw the panel.
        for (const ViewFlag flag : {ViewFlag::audioMixerCollapsed, ViewFlag::audioMixerVertical})
            if (changed.toStdString() == key(flag)) emit stateChanged();
    });
}

// Signals even when the text is the same as before. The text is shared by the channel prompt and
// the monitor prompt.
void MixerPanelActions::setRenameText(std::string text) {
    renameText_ = std::move(text);
    emit stateChanged();
}

bool MixerPanelActions::collapsed() const { return views_.flag(ViewFlag::audioMixerCollapsed); }

bool MixerPanelActions::vertical() const { return views_.flag(ViewFlag::audioMixerVertical); }

// Does not emit stateChanged() itself: the connection to ViewSettings::changed does that, for this
// panel's own switches as for those of another view.
void MixerPanelActions::toggleCollapsed() {
    views_.setFlag(ViewFlag::audioMixerCollapsed, !collapsed());
}

void MixerPanelActions::toggleVertical() {
    views_.setFlag(ViewFlag::audioMixerVertical, !vertical());
}

// The output devices are refreshed before the rebuild. The clock is read after it, so the time
// spent rebuilding does not shorten the quiet period: a reading of 20.0 then gives a limit of
// 21.0.
void MixerPanelActions::restartAudio() {
    engine_.refreshOutputDevices();
    engine_.rebuildAll();
    engine_.setSuppressConfigChangesUntil(clock_.now() + restartQuietSeconds);
}

void MixerPanelActions::clearCue() { engine_.clearCue(); }

// The sound server asks no permission: asking only republishes that access is granted.
void MixerPanelActions::grantMicrophoneAccess() { engine_.requestMicrophoneAccess(); }

void MixerPanelActions::addInput(const AudioInputDevice& input) {
    engine_.addInput(input.device);
    engine_.requestMicrophoneAccess();
}

void MixerPanelActions::routeMacAudioIntoMixer() { model_.routeMacAudioIntoMixer(); }

void MixerPanelActions::restoreDefaultOutput() { model_.restoreDefaultOutput(); }

void MixerPanelActions::addSystemAudio() {
    // The filter exists only in this branch, so it is moved into the engine; without one no
    // channel is added and the user finds the reason in the log.
    if (auto filter = model_.systemAudioContentFilter()) {
        engine_.addSystemAudioChannel(systemAudioID, "System Audio", std::move(*filter));
    } else {
        model_.appendLog("System audio needs a display.");
    }
}

void MixerPanelActions::addAppAudio(const CaptureApplication& application) {
    model_.addAppAudioChannel(application);
}

// Text and id are both set before the signal, so a prompt opened by it starts with the current
// name.
void MixerPanelActions::beginRename(const ChannelInfo& row) {
    renameText_ = row.name;
    renamingID_ = row.id;
    emit stateChanged();
}

// With no rename open the engine is left alone, but cancelRename() still signals. It clears the id
// and not the text, which the next beginRename() overwrites.
void MixerPanelActions::confirmRename() {
    if (renamingID_) engine_.renameChannel(*renamingID_, renameText_);
    cancelRename();
}

void MixerPanelActions::cancelRename() {
    renamingID_.reset();
    emit stateChanged();
}

// Removes at once; the two-click confirmation belongs to removeButtonClicked().
void MixerPanelActions::removeSource(const std::string& id) { engine_.removeChannel(id); }

void MixerPanelActions::toggleExcludedApp(const std::string& bundleID) {
    model_.toggleSystemAudioExcludedApp(bundleID);
}

void MixerPanelActions::refreshScreenTargets() { model_.refreshScreenTargets(); }

void MixerPanelActions::setLevel(const ChannelInfo& row, float level) {
    // The row is a snapshot and its channel may have been removed since it was drawn, so the id is
    // looked up first.
    if (!engine_.channelIndex(row.id)) return;
    engine_.setLevel(row.id, level);
}

// The new value is the opposite of what the row showed, not of the engine's present state: a row
// drawn with `air` true sends false even if air was switched off meanwhile. A click thus does what
// the user saw.
void MixerPanelActions::toggleRoute(const ChannelInfo& row, ChannelRoute route) {
    if (!engine_.channelIndex(row.id)) return;
    switch (route) {
        case ChannelRoute::air:
            engine_.setAir(!row.air, row.id);
            break;
        case ChannelRoute::cue:
            engine_.setCue(!row.cue, row.id);
            break;
        case ChannelRoute::monitor:
            engine_.setMonitor(!row.monitor, row.id);
            break;
        case ChannelRoute::afv:
            engine_.setAfv(!row.afv, row.id);
            break;
    }
}

// One id at most is armed, so clicking another channel's button moves the arming there and removes
// nothing.
void MixerPanelActions::removeButtonClicked(const std::string& id) {
    if (confirmDeleteID_ == id) {
        engine_.removeChannel(id);
        confirmDeleteID_.reset();
        emit stateChanged();
        return;
    }
    confirmDeleteID_ = id;
    emit stateChanged();
    // The id is captured by value because the callback runs long after the caller's string may be
    // gone.
    mainQueue_.postAfter(disarmSeconds, lifetime_.guard([this, id] {
        // The armed id may have changed during the wait. With A armed at 0 s and B at 1 s, A's
        // callback at 3 s finds B and leaves it armed.
        if (confirmDeleteID_ != id) return;
        confirmDeleteID_.reset();
        emit stateChanged();
    }));
}

void MixerPanelActions::stopSoundEffect() { engine_.stopSoundEffect(); }

void MixerPanelActions::dropChannel(const std::string& movedID, const std::string& targetID) {
    engine_.moveChannel(movedID, targetID);
}

void MixerPanelActions::addFilter(AudioFilterKind kind, const std::string& channelID) {
    engine_.addFilter(kind, channelID);
}

// Only the id is kept, so an editor has to look up the filter's configuration itself.
void MixerPanelActions::editFilter(const Uuid& filterID) {
    editingFilter_ = filterID;
    emit stateChanged();
}

void MixerPanelActions::closeFilterEditor() {
    editingFilter_.reset();
    emit stateChanged();
}

void MixerPanelActions::toggleFilterEnabled(const AudioFilterConfig& filter,
                                            const std::string& channelID) {
    // Inverts the state in the configuration passed in, which is the one the control was drawn
    // with.
    engine_.setFilterEnabled(!filter.enabled, filter.id, channelID);
}

void MixerPanelActions::removeFilter(const Uuid& filterID, const std::string& channelID) {
    engine_.removeFilter(filterID, channelID);
}

// Uses the same text as a channel rename but its own id, and the id decides which confirm method
// has an effect.
void MixerPanelActions::beginRenameMonitor(const MonitorInfo& row) {
    renameText_ = row.name;
    renamingMonitorID_ = row.id;
    emit stateChanged();
}

void MixerPanelActions::confirmRenameMonitor() {
    // The name comes first and the id second, the reverse of renameChannel().
    if (renamingMonitorID_) engine_.renameMonitorOutput(renameText_, *renamingMonitorID_);
    cancelRenameMonitor();
}

void MixerPanelActions::cancelRenameMonitor() {
    renamingMonitorID_.reset();
    emit stateChanged();
}

void MixerPanelActions::controlReleased() { engine_.flushPendingSaves(); }

}  // namespace qm
