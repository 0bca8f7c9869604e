/*
 * Keeps the list of monitor buses and gives each one a mix and, when a device is bound, a playback
 * stream that pulls from it. A bus may have a saved device UID without a live device; it then
 * keeps its place and settings until the device is found. Edits change the bus, apply to its mix
 * or playback where needed, then publish the rows and store the list. startMonitorBus is where
 * feeds and clip players are wired to a bus.
 */
#include <algorithm>
#include <cmath>

#include "audio/AudioMixerEngine.h"
#include "audio/TrimmedText.h"
#include "base/Log.h"
#include "base/Settings.h"
#include "scene/FiniteValues.h"

// The engine's monitor buses: their list as stored, their rows, and each bus's own playback.

namespace qm {

namespace {
constexpr const char* headphonesID = "monitor.headphones";

}  // namespace

void AudioMixerEngine::loadMonitorOutputs() {
    std::vector<MonitorOutputData> stored;
    if (const auto document = storedMonitors_.read()) {
        stored = document->get<std::vector<MonitorOutputData>>();
    }
    for (const auto& data : stored) {
        auto bus = std::make_unique<MonitorBus>();
        bus->id = data.id;
        bus->name = data.name;
        bus->savedUID = data.deviceUID;
        bus->gain = data.gain;
        bus->muted = data.muted;
        monitorBuses_.push_back(std::move(bus));
    }
    // An empty list, whether never stored or stored empty, falls back to one bus built from two
    // separate settings, so at least one bus exists. Its device is not bound here; only the UID is
    // noted.
    if (monitorBuses_.empty()) {
        auto bus = std::make_unique<MonitorBus>();
        bus->id = headphonesID;
        bus->name = "Headphones";
        bus->savedUID = settings_.stringValue("Quillmarrow.previewOutputUID");
        bus->gain =
            static_cast<float>(settings_.doubleValue("Quillmarrow.cueMasterGain").value_or(1.0));
        monitorBuses_.push_back(std::move(bus));
    }
    publishMonitors();
}

// Reports the live device's UID if one is bound, else the saved one. The last flag is false only
// when a device was chosen but is not bound; a bus with no choice at all counts as true.
MonitorInfo AudioMixerEngine::monitorInfo(const MonitorBus& bus) const {
    return {bus.id,
            bus.name,
            bus.gain,
            bus.muted,
            bus.device ? std::optional(bus.device->uid) : bus.savedUID,
            bus.id != headphonesID,
            bus.device.has_value() || !bus.savedUID};
}

void AudioMixerEngine::publishMonitors() {
    std::vector<MonitorInfo> rows;
    for (const auto& bus : monitorBuses_) rows.push_back(monitorInfo(*bus));
    if (rows == monitors_) return;
    monitors_ = std::move(rows);
    emit monitorsChanged();
}

void AudioMixerEngine::saveMonitorOutputs() {
    Json document = Json::array();
    for (const auto& bus : monitorBuses_) {
        // An unbound bus is stored with its saved UID, so a device that is away is not forgotten.
        document.push_back(MonitorOutputData{
            bus->id, bus->name, bus->device ? std::optional(bus->device->uid) : bus->savedUID,
            bus->gain, bus->muted});
    }
    storedMonitors_.write(document);
}

MonitorBus* AudioMixerEngine::monitorBus(const std::string& id) const {
    auto found = std::find_if(monitorBuses_.begin(), monitorBuses_.end(),
                              [&id](const auto& bus) { return bus->id == id; });
    return found == monitorBuses_.end() ? nullptr : found->get();
}

// Playback is stopped first so that nothing reads the rings while they are emptied and the mix
// gets its new lists. Clip players are detached here and attached again only once playback has
// started; without a device or after a failed start they stay detached.
void AudioMixerEngine::startMonitorBus(MonitorBus& bus) {
    if (bus.playback) bus.playback->stop();
    std::vector<std::shared_ptr<AudioLiveFeed>> feeds;
    std::vector<std::shared_ptr<ClipPlayer>> players;
    for (const auto& [id, processor] : processors_) {
        if (processor->isClipChannel()) {
            auto player = processor->monitorPlayer(bus.id);
            player->setAttached(false);
            players.push_back(std::move(player));
            continue;
        }
        auto feed = processor->monitorFeed(bus.id);
        feed->ring().reset();  // nothing reads it now
        feeds.push_back(std::move(feed));
    }
    if (bus.device) bindOutputDevice(*bus.device);
    bus.mix.setFeeds(std::move(feeds));
    bus.mix.setPlayers(players);
    bus.mix.setVolume(bus.volume());
    if (!bus.device || processors_.empty()) return;
    // The stream is made once and reused on later restarts, so its failure handler is installed
    // only here.
    if (!bus.playback) {
        bus.playback = system_.makePlaybackStream();
        bus.playback->setFailureHandler([this, &queue = mainQueue_, alive = lifetime_.token()] {
            queue.post(alive.guard([this] { handleConfigurationChange(); }));
        });
    }
    // Captures the mix by reference. Each bus is held through a unique_ptr, so growing
    // monitorBuses_ does not move it, but playback must be stopped before the bus is destroyed.
    auto started = bus.playback->start(
        bus.device->uid, [&mix = bus.mix](float* out, std::uint32_t n) { mix.render(out, n); });
    if (!started) {
        qCWarning(lcAudio).noquote()
            << QString::fromStdString("AudioMixer monitor \u2018" + bus.name +
                                      "\u2019 engine start failed: " + started.error().message());
        return;
    }
    for (const auto& player : players) player->setAttached(true);
    applyAllGains();
}

std::string AudioMixerEngine::addMonitorOutput(const std::string& name) {
    auto bus = std::make_unique<MonitorBus>();
    // Bus count, channel count and clock milliseconds: with 1 bus, 4 channels and a clock of
    // 12.3456 the id is monitor.1-4-12345.
    bus->id = "monitor." + std::to_string(monitorBuses_.size()) + "-" +
              std::to_string(channels_.size()) + "-" +
              std::to_string(static_cast<long long>(std::floor(clock_.now() * 1000)));
    bus->name = name;
    MonitorBus& added = *bus;
    monitorBuses_.push_back(std::move(bus));
    startMonitorBus(added);
    publishMonitors();
    saveMonitorOutputs();
    return added.id;
}

void AudioMixerEngine::renameMonitorOutput(const std::string& name, const std::string& id) {
    auto* bus = monitorBus(id);
    const std::string text = trimmedText(name);
    if (bus == nullptr || text.empty()) return;
    bus->name = text;
    publishMonitors();
    saveMonitorOutputs();
}

void AudioMixerEngine::removeMonitorOutput(const std::string& id) {
    auto found = std::find_if(monitorBuses_.begin(), monitorBuses_.end(),
                              [&id](const auto& bus) { return bus->id == id; });
    // The last remaining bus cannot be removed.
    if (monitorBuses_.size() < 2 || found == monitorBuses_.end()) return;
    if ((*found)->playback) (*found)->playback->stop();
    for (const auto& [channelID, processor] : processors_) {
        processor->removeMonitorFeed(id);
        processor->removeMonitorPlayer(id);
    }
    monitorBuses_.erase(found);
    publishMonitors();
    saveMonitorOutputs();
}

// Touches only buses with a saved UID and no device, so those already bound are not interrupted.
void AudioMixerEngine::reconnectMonitorOutputs() {
    for (auto& bus : monitorBuses_) {
        if (bus->device || !bus->savedUID) continue;
        bus->device = deviceWithUID(*bus->savedUID);
        if (bus->device) startMonitorBus(*bus);
    }
    publishMonitors();
}

void AudioMixerEngine::setMonitorGain(const std::string& id, float gain) {
    auto* bus = monitorBus(id);
    if (bus == nullptr || !assignIfFinite(bus->gain, gain, "monitor gain")) return;
    bus->mix.setVolume(bus->volume());
    publishMonitors();
    saveMonitorOutputs();
}

void AudioMixerEngine::setMonitorMuted(const std::string& id, bool muted) {
    auto* bus = monitorBus(id);
    if (bus == nullptr) return;
    bus->muted = muted;
    bus->mix.setVolume(bus->volume());
    publishMonitors();
    saveMonitorOutputs();
}

void AudioMixerEngine::setMonitorDevice(const std::string& id,
                                        std::optional<AudioOutputDevice> device) {
    auto* bus = monitorBus(id);
    if (bus == nullptr) return;
    bus->device = device;
    // Choosing no device also clears the saved UID, so no reconnect is attempted later.
    bus->savedUID = device ? std::optional(device->uid) : std::nullopt;
    // Updating the snapshot now keeps checkWatchedDevices from taking this choice for a device
    // change and scheduling another rebuild.
    watched_ = watchedDevices(scanOutputDevices());
    startMonitorBus(*bus);
    publishMonitors();
    saveMonitorOutputs();
}

// Two cued rows named A and B give "soloing A, B"; with none cued the label is "monitor mix".
std::string AudioMixerEngine::monitorSourceLabel() const {
    std::string names;
    for (const auto& row : channels_) {
        if (!row.cue) continue;
        if (!names.empty()) names += ", ";
        names += row.name;
    }
    return names.empty() ? "monitor mix" : "soloing " + names;
}

}  // namespace qm
