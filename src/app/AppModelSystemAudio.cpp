/*
 * Moves the default output onto the companion device and back, and builds the filters for channels
 * that capture application sound. Routing writes the previous output's UID to the settings, and
 * restoreDefaultOutput and releaseDefaultOutput read it from there. routedIntoMixer_ changes only
 * after the backend has accepted a switch. The excluded applications are also kept in the settings
 * and read afresh for each filter.
 */
#include "app/AppModel.h"
#include "app/CompanionAudioDevices.h"
#include "audio/AudioMixerEngine.h"
#include "audio/SystemAudioChannel.h"
#include "base/Settings.h"

// The system's sound in the mixer: the companion device made the default output and captured
// as an input, or system and application audio channels that hear what applications play.

namespace qm {

namespace {
// AudioRouting.cpp spells out the same keys, so a renamed key has to change in both places, and
// values stored under the old name are no longer found.
constexpr std::string_view kPreviousOutputKey = "Quillmarrow.prevDefaultOutputUID";
constexpr std::string_view kExcludedAppsKey = "Quillmarrow.sysAudioExcludedApps";
constexpr std::string_view kSystemAudioID = "sysaudio";
constexpr std::string_view kDefaultOutputFailed = "Couldn't set the system default output.";
constexpr std::string_view kPreviousOutputMissing =
    "Previous output device not available — pick one in the sound settings.";

AudioApplication audioApplication(const CaptureApplication& application) {
    return {application.bundleIdentifier, application.processID};
}
}  // namespace

void AppModel::routeMacAudioIntoMixer() {
    const std::string systemUID(kSystemDeviceUID);
    // Checked before anything is changed, so a missing device leaves both the default output and
    // the remembered one alone.
    if (!audioMixer_->deviceWithUID(systemUID)) {
        appendLog(
            "“Quillmarrow System” device not found — click Install / Update Audio Drivers on the "
            "Status tab first.");
        return;
    }
    auto& devices = env_.audioSystem.devices();
    // Routing again while routed keeps the device remembered before.
    if (const auto current = devices.defaultOutputUid();
        current && !current->empty() && *current != systemUID)
        env_.settings.setString(kPreviousOutputKey, *current);
    // Has to follow the save above: after the switch the current default would be the companion
    // itself. A refusal leaves the flag and the mixer inputs untouched.
    if (!devices.setDefaultOutput(systemUID)) {
        appendLog(std::string(kDefaultOutputFailed));
        return;
    }
    routedIntoMixer_ = true;
    const std::string captureName = std::string(kSystemDeviceUID) + ".capture";
    // The capture side is found by its id, the device UID with ".capture" appended. If no input
    // has that id, the output stays switched and no input is added.
    for (const auto& input : devices_->availableAudioInputs()) {
        if (input.id != captureName) continue;
        audioMixer_->addInput(input.device);
        audioMixer_->requestMicrophoneAccess();
        break;
    }
    appendLog("Desktop audio now routes into the mixer (default output → Quillmarrow System).");
}

// Does nothing once another device is the default, so a choice made elsewhere in the meantime is
// not overwritten.
void AppModel::restoreDefaultOutput() {
    if (!isSystemDeviceDefaultOutput()) return;
    const auto previous = env_.settings.stringValue(kPreviousOutputKey);
    const auto device = previous ? audioMixer_->deviceWithUID(*previous) : std::nullopt;
    // Covers both no remembered UID and a remembered device that is gone. There is no fallback
    // here, unlike in releaseDefaultOutput.
    if (!device) {
        appendLog(std::string(kPreviousOutputMissing));
        return;
    }
    setDefaultOutputTo(*device);
}

bool AppModel::setDefaultOutputTo(const AudioOutputDevice& device) {
    if (!env_.audioSystem.devices().setDefaultOutput(device.uid)) {
        appendLog(std::string(kDefaultOutputFailed));
        return false;
    }
    // Cleared only after the switch succeeded; on failure the route still counts as active.
    routedIntoMixer_ = false;
    appendLog("Default output restored to " + device.name + ".");
    return true;
}

// Wider than restoreDefaultOutput: it leaves any companion output, and takes another device when
// the remembered one cannot be used.
void AppModel::releaseDefaultOutput() {
    const auto current = env_.audioSystem.devices().defaultOutputUid();
    if (!current || !isCompanionOutput(*current)) return;
    const auto outputs = audioMixer_->scanOutputDevices();
    const auto previous = env_.settings.stringValue(kPreviousOutputKey);
    // With outputs companion, Speakers, HDMI and HDMI remembered, this finds HDMI. If HDMI is
    // unplugged, or a companion was remembered, the second search takes Speakers, the first output
    // that is no companion.
    auto chosen = std::find_if(outputs.begin(), outputs.end(), [&](const AudioOutputDevice& d) {
        return previous && d.uid == *previous && !isCompanionOutput(d.uid);
    });
    if (chosen == outputs.end()) {
        chosen = std::find_if(outputs.begin(), outputs.end(),
                              [](const AudioOutputDevice& d) { return !isCompanionOutput(d.uid); });
    }
    if (chosen == outputs.end()) {
        appendLog(std::string(kPreviousOutputMissing));
        return;
    }
    setDefaultOutputTo(*chosen);
}

bool AppModel::isSystemDeviceDefaultOutput() {
    const auto current = env_.audioSystem.devices().defaultOutputUid();
    return current && *current == kSystemDeviceUID;
}

std::vector<std::string> AppModel::systemAudioExcludedApps() const {
    return env_.settings.stringArrayValue(kExcludedAppsKey).value_or(std::vector<std::string>{});
}

void AppModel::toggleSystemAudioExcludedApp(const std::string& bundleID) {
    const auto stored = systemAudioExcludedApps();
    std::set<std::string> excluded(stored.begin(), stored.end());
    // erase returns 0 for an absent id, which is then added: toggling b turns {a, b} into {a}, and
    // toggling it again restores it.
    if (!excluded.erase(bundleID)) excluded.insert(bundleID);
    env_.settings.setStringArray(kExcludedAppsKey, {excluded.begin(), excluded.end()});
    // The cast gives null for a missing channel as well as for one of another type; then only the
    // stored list changes.
    auto* channel =
        dynamic_cast<SystemAudioChannel*>(audioMixer_->channel(std::string(kSystemAudioID)));
    if (channel) {
        if (auto filter = systemAudioContentFilter()) {
            // The filter is set before the stop and start, so the channel comes back up with the
            // new one.
            channel->setFilter(std::move(*filter));
            channel->stop();
            channel->start();
        }
    }
    emit systemAudioExcludedAppsChanged();
}

// The first display's sound without the excluded applications that run now.
std::optional<SystemAudioFilter> AppModel::systemAudioContentFilter() const {
    // No filter means there is no display to capture from, which differs from a filter with an
    // empty exclusion list.
    if (devices_->screenTargets().displays.empty()) return std::nullopt;
    const auto stored = systemAudioExcludedApps();
    const std::set<std::string> excluded(stored.begin(), stored.end());
    SystemAudioFilter filter;
    for (const auto& application : devices_->screenTargets().applications) {
        // Each running process with a listed bundle identifier is added by its own process ID.
        // Listed applications that are not running add nothing.
        if (excluded.count(application.bundleIdentifier))
            filter.excluded.push_back(audioApplication(application));
    }
    return filter;
}

void AppModel::addAppAudioChannel(const CaptureApplication& application) {
    if (devices_->screenTargets().displays.empty()) return;
    SystemAudioFilter filter;
    filter.only = audioApplication(application);
    audioMixer_->addSystemAudioChannel("appaudio:" + application.bundleIdentifier,
                                       application.applicationName, std::move(filter));
}

// Tells whether an output and at least one channel exist, not whether anything is audible.
bool AppModel::hasProgramAudio() const {
    return audioMixer_->programOutput() && !audioMixer_->channels().empty();
}

}  // namespace qm
