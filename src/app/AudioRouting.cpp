/*
 * Loads and unloads the companion devices as sound server modules, moves the default output onto
 * them and back, and restores the saved audio setup. The mixer, settings, device lists and log are
 * reached through ports_, while saved_ holds what to bring back. followSoundServer ties the
 * server's reachability to one handler that repeats the driver check and the output restore on
 * each reconnection. routedIntoMixer_ tells a route made by this object from one left over, so a
 * reconnection keeps the first and releases the second.
 */
#include "app/AudioRouting.h"

#include <algorithm>
#include <set>

#include "app/CompanionAudioDevices.h"
#include "app/DeviceCatalog.h"
#include "audio/AudioMixerEngine.h"
#include "audio/SystemAudioChannel.h"
#include "base/Settings.h"

// The system's sound in the mixer: the companion device made the default output and captured
// as an input, or system and application audio channels that hear what applications play.
// The companion audio devices are installed and removed as modules of the sound server. They
// live as long as the server runs; nothing is written to its configuration.

namespace qm {

namespace {
// A driver change asks for two later refreshes, so a device that appears after the first is still
// picked up by the second.
constexpr double kFirstRefreshAfter = 2.0;
constexpr double kSecondRefreshAfter = 4.0;

// Unloads the companion modules, remapped sources before the sinks they read from.
tl::expected<void, PulseError> unloadCompanionModules(AudioDeviceBackend& devices) {
    auto modules = devices.modules();
    if (!modules) return tl::unexpected(modules.error());
    // Turns sink A, source A, sink B, source B into source A, source B, sink A, sink B. The order
    // within each group is kept, and only this local list is rearranged.
    std::stable_partition(modules->begin(), modules->end(), [](const SoundServerModule& module) {
        return module.name == kRemapSourceModule;
    });
    for (const auto& module : *modules) {
        // The server's list also holds modules that are not ours; those must stay loaded.
        if (!isCompanionModule(module)) continue;
        // The first failure ends the run, and modules unloaded before it stay unloaded.
        if (auto unloaded = devices.unloadModule(module.index); !unloaded) return unloaded;
    }
    return {};
}

tl::expected<void, PulseError> loadCompanionModules(AudioDeviceBackend& devices) {
    // Unloading first keeps a repeated install from loading a second set, and lets the same call
    // serve as an update.
    if (auto unloaded = unloadCompanionModules(devices); !unloaded) return unloaded;
    for (const auto& device : kCompanionAudioDevices) {
        // The sink comes before its source, because the remapped source reads from it. Two devices
        // load as sink 1, source 1, sink 2, source 2.
        for (const auto& [module, argument] :
             {std::pair{kNullSinkModule, device.sinkArgument()},
              std::pair{kRemapSourceModule, device.sourceArgument()}}) {
            // Modules loaded before a failure remain; the next install or uninstall finds and
            // unloads them.
            if (auto loaded = devices.loadModule(std::string(module), argument); !loaded)
                return tl::unexpected(loaded.error());
        }
    }
    return {};
}

// AppModelSystemAudio.cpp uses the same two settings keys, so they must stay identical in both
// files.
constexpr std::string_view kPreviousOutputKey = "Quillmarrow.prevDefaultOutputUID";
constexpr std::string_view kExcludedAppsKey = "Quillmarrow.sysAudioExcludedApps";
constexpr std::string_view kSystemAudioID = "sysaudio";
constexpr std::string_view kDefaultOutputFailed = "Couldn't set the system default output.";
constexpr std::string_view kPreviousOutputMissing =
    "Previous output device not available — pick one in the sound settings.";

AudioApplication audioApplication(const CaptureApplication& application) {
    return {application.bundleIdentifier, application.processID};
}

// The pointer leads into items, so it is valid only while that vector lives unchanged; do not pass
// a temporary. No match gives null.
template <class T, class Match>
const T* firstWhere(const std::vector<T>& items, Match match) {
    const auto found = std::find_if(items.begin(), items.end(), match);
    return found != items.end() ? &*found : nullptr;
}
}  // namespace

AudioRouting::AudioRouting(Ports ports, Saved saved)
    : ports_(std::move(ports)), saved_(std::move(saved)) {}

// Installed means that every companion UID is among the current outputs. One missing device, or an
// output list that cannot be read, counts as not installed.
void AudioRouting::checkAudioDriversInstalled() {
    const auto outputs = ports_.audioSystem.devices().outputDevices();
    const bool installed =
        outputs && std::all_of(kCompanionAudioDevices.begin(), kCompanionAudioDevices.end(),
                               [&](const CompanionAudioDevice& device) {
                                   return std::any_of(outputs->begin(), outputs->end(),
                                                      [&](const AudioOutputDevice& output) {
                                                          return output.uid == device.uid;
                                                      });
                               });
    // Called after each driver change and reconnection, so listeners are told only when the answer
    // differs.
    if (installed == audioDriverInstalled_) return;
    audioDriverInstalled_ = installed;
    emit audioDriverInstalledChanged();
}

void AudioRouting::installAudioDrivers() {
    finishAudioDriverChange(loadCompanionModules(ports_.audioSystem.devices()), "install");
}

void AudioRouting::uninstallAudioDrivers() {
    finishAudioDriverChange(unloadCompanionModules(ports_.audioSystem.devices()), "uninstall");
}

// Shared ending of install and uninstall. The installed flag is read from the devices rather than
// from result, since a failed change may have been carried out in part.
void AudioRouting::finishAudioDriverChange(const tl::expected<void, PulseError>& result,
                                           const std::string& action) {
    if (result)
        ports_.log("Quillmarrow Audio " + action + " complete.");
    else
        ports_.log("Audio driver " + action + " failed: " + result.error().message());
    checkAudioDriversInstalled();
    ports_.refreshDevicesLater(kFirstRefreshAfter);
    ports_.refreshDevicesLater(kSecondRefreshAfter);
}

void AudioRouting::routeMacAudioIntoMixer() {
    const std::string systemUID(kSystemDeviceUID);
    // Tested first, so without the companion neither the settings nor the default output change.
    if (!ports_.mixer.deviceWithUID(systemUID)) {
        ports_.log(
            "“Quillmarrow System” device not found — click Install / Update Audio Drivers on the "
            "Status tab first.");
        return;
    }
    auto& devices = ports_.audioSystem.devices();
    // Routing again while routed keeps the device remembered before.
    if (const auto current = devices.defaultOutputUid();
        current && !current->empty() && *current != systemUID)
        ports_.settings.setString(kPreviousOutputKey, *current);
    // The previous UID is already stored at this point, because after the switch it could no
    // longer be asked for.
    if (!devices.setDefaultOutput(systemUID)) {
        ports_.log(std::string(kDefaultOutputFailed));
        return;
    }
    // From here on a reconnection leaves the default output alone until setDefaultOutputTo clears
    // the flag.
    routedIntoMixer_ = true;
    const std::string captureName = std::string(kSystemDeviceUID) + ".capture";
    for (const auto& input : ports_.devices.availableAudioInputs()) {
        // Only the companion's own capture input is wanted, matched by its full id; the loop ends
        // at the first match, and microphone access is requested only then.
        if (input.id != captureName) continue;
        ports_.mixer.addInput(input.device);
        ports_.mixer.requestMicrophoneAccess();
        break;
    }
    ports_.log("Desktop audio now routes into the mixer (default output → Quillmarrow System).");
}

void AudioRouting::restoreDefaultOutput() {
    // If the default has moved to another device since routing, it is left as it is.
    if (!isSystemDeviceDefaultOutput()) return;
    const auto previous = ports_.settings.stringValue(kPreviousOutputKey);
    const auto device = previous ? ports_.mixer.deviceWithUID(*previous) : std::nullopt;
    // Nothing remembered and a remembered device that is absent end alike: the default stays on
    // the companion and a message is logged.
    if (!device) {
        ports_.log(std::string(kPreviousOutputMissing));
        return;
    }
    setDefaultOutputTo(*device);
}

bool AudioRouting::setDefaultOutputTo(const AudioOutputDevice& device) {
    if (!ports_.audioSystem.devices().setDefaultOutput(device.uid)) {
        ports_.log(std::string(kDefaultOutputFailed));
        return false;
    }
    // Reached only after the backend accepted the device, so a failed switch keeps the route
    // marked as active.
    routedIntoMixer_ = false;
    ports_.log("Default output restored to " + device.name + ".");
    return true;
}

void AudioRouting::releaseDefaultOutput() {
    const auto current = ports_.audioSystem.devices().defaultOutputUid();
    // An unknown default or an ordinary device needs no release, so repeated calls do nothing.
    if (!current || !isCompanionOutput(*current)) return;
    const auto outputs = ports_.mixer.scanOutputDevices();
    const auto previous = ports_.settings.stringValue(kPreviousOutputKey);
    // The remembered device wins only if it is present and no companion itself; otherwise the
    // route would lead back to where it started.
    auto chosen = std::find_if(outputs.begin(), outputs.end(), [&](const AudioOutputDevice& d) {
        return previous && d.uid == *previous && !isCompanionOutput(d.uid);
    });
    // Falls back to the first ordinary output in scan order, so sound goes to a real device even
    // when nothing was remembered.
    if (chosen == outputs.end()) {
        chosen = std::find_if(outputs.begin(), outputs.end(),
                              [](const AudioOutputDevice& d) { return !isCompanionOutput(d.uid); });
    }
    if (chosen == outputs.end()) {
        ports_.log(std::string(kPreviousOutputMissing));
        return;
    }
    setDefaultOutputTo(*chosen);
}

bool AudioRouting::isSystemDeviceDefaultOutput() {
    const auto current = ports_.audioSystem.devices().defaultOutputUid();
    return current && *current == kSystemDeviceUID;
}

std::vector<std::string> AudioRouting::systemAudioExcludedApps() const {
    return ports_.settings.stringArrayValue(kExcludedAppsKey).value_or(std::vector<std::string>{});
}

void AudioRouting::toggleSystemAudioExcludedApp(const std::string& bundleID) {
    const auto stored = systemAudioExcludedApps();
    // The set drops repeated ids and sorts the rest, so the stored list comes back ordered and
    // without duplicates.
    std::set<std::string> excluded(stored.begin(), stored.end());
    if (!excluded.erase(bundleID)) excluded.insert(bundleID);
    ports_.settings.setStringArray(kExcludedAppsKey, {excluded.begin(), excluded.end()});
    auto* channel =
        dynamic_cast<SystemAudioChannel*>(ports_.mixer.channel(std::string(kSystemAudioID)));
    if (channel) {
        // Without a display no new filter can be built; the channel keeps its old one, though the
        // changed list is already stored.
        if (auto filter = systemAudioContentFilter()) {
            channel->setFilter(std::move(*filter));
            // Restarted after setFilter so that capture begins again under the new filter.
            channel->stop();
            channel->start();
        }
    }
    emit systemAudioExcludedAppsChanged();
}

// The first display's sound without the excluded applications that run now.
std::optional<SystemAudioFilter> AudioRouting::systemAudioContentFilter() const {
    // Callers take an empty result as "no display"; a filter that excludes nothing is still a
    // result.
    if (ports_.devices.screenTargets().displays.empty()) return std::nullopt;
    const auto stored = systemAudioExcludedApps();
    const std::set<std::string> excluded(stored.begin(), stored.end());
    SystemAudioFilter filter;
    for (const auto& application : ports_.devices.screenTargets().applications) {
        if (excluded.count(application.bundleIdentifier))
            filter.excluded.push_back(audioApplication(application));
    }
    return filter;
}

void AudioRouting::addAppAudioChannel(const CaptureApplication& application) {
    if (ports_.devices.screenTargets().displays.empty()) return;
    SystemAudioFilter filter;
    // Filled in only, where the system filter fills excluded: this channel hears one application,
    // the other one all but those listed.
    filter.only = audioApplication(application);
    // restoreSystemAudioChannels cuts the bundle identifier back out of this id, so the prefix
    // must match the one there.
    ports_.mixer.addSystemAudioChannel("appaudio:" + application.bundleIdentifier,
                                       application.applicationName, std::move(filter));
}

bool AudioRouting::hasProgramAudio() const {
    return ports_.mixer.programOutput() && !ports_.mixer.channels().empty();
}

void AudioRouting::restoreProgramOutput() {
    // An output already chosen takes precedence over the saved one. If the saved device is absent
    // nothing is set, and the next reconnection tries again.
    if (ports_.mixer.programOutput() || !saved_.programOutputUID) return;
    if (auto device = ports_.mixer.deviceWithUID(*saved_.programOutputUID))
        ports_.mixer.setProgramOutput(std::move(device));
}

bool AudioRouting::hasSystemAudioChannel(const std::string& id) const {
    // A channel of another type under this id counts as absent, just like no channel.
    return dynamic_cast<SystemAudioChannel*>(ports_.mixer.channel(id)) != nullptr;
}

// Handles the system channel first and then the applications. Channels that already exist are
// skipped, so a second call does not add them twice.
void AudioRouting::restoreSystemAudioChannels() {
    const auto& saved = saved_.audioInputIDs;
    constexpr std::string_view kSystem = "sysaudio";
    constexpr std::string_view kApplication = "appaudio:";
    if (std::find(saved.begin(), saved.end(), kSystem) != saved.end() &&
        !hasSystemAudioChannel(std::string(kSystem))) {
        if (auto filter = systemAudioContentFilter())
            ports_.mixer.addSystemAudioChannel(std::string(kSystem), "System Audio",
                                               std::move(*filter));
        else
            ports_.log("System audio needs a display.");
    }
    for (const auto& id : saved) {
        // The plain system id lacks the prefix and is passed over here, as are ids of other
        // inputs.
        if (!id.starts_with(kApplication) || hasSystemAudioChannel(id)) continue;
        // The prefix has 9 characters, so "appaudio:player" leaves "player".
        const std::string bundleID = id.substr(kApplication.size());
        // An application that is not running has no process to capture, so its channel is left out
        // without a message.
        if (const auto* application = firstWhere(
                ports_.devices.screenTargets().applications,
                [&](const CaptureApplication& app) { return app.bundleIdentifier == bundleID; }))
            addAppAudioChannel(*application);
    }
}

// The signal reports only changes, so the present state is dealt with by hand after connecting. A
// server that already answers needs only the release of a companion left as default.
void AudioRouting::followSoundServer() {
    connect(&ports_.mixer, &AudioMixerEngine::soundServerReachableChanged, this,
            [this] { soundServerReachabilityChanged(); });
    if (ports_.mixer.soundServerReachable())
        releaseDefaultOutput();
    else
        soundServerReachabilityChanged();
}

// The lists and saved inputs follow through the device listener; the outputs are restored here.
void AudioRouting::soundServerReachabilityChanged() {
    // Losing the server changes no routing state; the reason is logged and the restore waits for
    // the next change.
    if (!ports_.mixer.soundServerReachable()) {
        ports_.log(
            "Cannot reach the sound server — the mix runs on its internal clock until it "
            "answers. " +
            ports_.mixer.soundServerError());
        return;
    }
    ports_.log("Sound server connected.");
    // A route made by this object survives the reconnection; otherwise a companion still set as
    // default is given up before the outputs are restored.
    if (!routedIntoMixer_) releaseDefaultOutput();
    // Companion modules vanish with the server that loaded them, so the installed flag may be out
    // of date after a restart.
    checkAudioDriversInstalled();
    restoreProgramOutput();
    ports_.mixer.reconnectMonitorOutputs();
    // Emitted on the catalog's behalf, so that its listeners read the device lists again.
    emit ports_.devices.devicesChanged();
}

}  // namespace qm
