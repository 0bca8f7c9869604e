/*
 * Turns devices, system audio and pushed sources into channels, keeping the processor map, the row
 * list and the offline set in step. The adding paths check for an existing id, build a processor
 * and hand it to registerChannel, which restores saved routing and rebuilds program and monitors.
 * A capture that ends is reported to the main queue, stopped and marked offline;
 * syncDeviceChannels rebinds it when its device is listed again. Removal undoes registration and
 * ends in the same rebuild.
 */
#include <algorithm>

#include "audio/AudioMixerEngine.h"
#include "audio/DeviceAudioChannel.h"
#include "audio/SystemAudioChannel.h"
#include "base/Log.h"
#include "base/Settings.h"

// The engine's inputs: capture devices, system and application audio and pushed channels, with
// devices that go offline and come back.

namespace qm {

namespace {
// The capture sides of the companion system and speaker devices.
constexpr std::string_view systemCompanionID = "QuillmarrowSystem_UID.capture";
constexpr std::string_view speakerCompanionID = "QuillmarrowSpeaker_UID.capture";

// The result points into `devices`, so it is valid only while that vector lives unchanged; an
// unknown id gives null.
const AudioInputSource* findDevice(const std::vector<AudioInputSource>& devices,
                                   const std::string& id) {
    auto found = std::find_if(devices.begin(), devices.end(),
                              [&id](const AudioInputSource& device) { return device.uid == id; });
    return found == devices.end() ? nullptr : &*found;
}
}  // namespace

// Callers must have checked that the id is new: `emplace` keeps an existing entry, yet a second
// row would still be added. Saved routing wins over `defaults`, and the row copies the values just
// set on the processor, so both start out equal.
void AudioMixerEngine::registerChannel(std::shared_ptr<AudioTrackProcessor> processor,
                                       RowDefaults defaults, bool start) {
    const std::string id = processor->id();
    AudioTrackProcessor& channel = *processor;
    processors_.emplace(id, std::move(processor));
    if (start) channel.start();
    const auto routing = loadRouting();
    const auto saved = routing.find(id);
    const bool hasSaved = saved != routing.end();
    channel.level = hasSaved ? saved->second.level : 1.0f;
    channel.air = hasSaved ? saved->second.air : defaults.air;
    // Cue is not restored: a channel comes back without solo even if its other routing was saved.
    channel.cue = false;
    channel.monitor = hasSaved ? saved->second.monitor : true;
    channel.afv = hasSaved ? saved->second.afv : defaults.afv;
    const std::string name = hasSaved && saved->second.name ? *saved->second.name : defaults.name;
    channels_.push_back({id, name, channel.level, channel.air, false, channel.monitor, channel.afv,
                         true, defaults.icon});
    removedSinceSave_.erase(id);
    applyChannelOrder();
    applyFilters(id);
    // A monitor bus gets its feed list in startMonitorBus, so the new channel reaches the buses
    // only through this rebuild.
    rebuildAll();
    applyAllGains();
    emit channelsChanged();
}

void AudioMixerEngine::addInput(const AudioInputSource& device) {
    if (processors_.contains(device.uid)) return;
    auto channel =
        std::make_shared<DeviceAudioChannel>(device, system_.makeCaptureStream(), clock_);
    // Opening comes before registration, so a device that fails to open leaves no processor or row
    // behind.
    if (auto opened = channel->open(); !opened) {
        qCWarning(lcAudio).noquote()
            << QString::fromStdString("AudioMixer addInput failed: " + opened.error().message());
        return;
    }
    watchCapture(*channel);
    RowDefaults defaults{device.name, "mic", true, false};
    if (device.uid == systemCompanionID) {
        defaults = {"Desktop Audio", "macwindow", false, false};
    } else if (device.uid == speakerCompanionID) {
        defaults = {device.name, "phone.bubble", false, false};
    }
    // Already capturing: `open` started it.
    registerChannel(std::move(channel), std::move(defaults), false);
}

// The handler carries the id, not the channel, and does nothing but post to the main queue.
// onCaptureEnded looks the id up again there, so a channel removed in between is simply not found.
// Channels that are not device captures are left alone.
void AudioMixerEngine::watchCapture(AudioTrackProcessor& channel) {
    auto* device = dynamic_cast<DeviceAudioChannel*>(&channel);
    if (device == nullptr) return;
    device->setCaptureEndedHandler(
        [this, &queue = mainQueue_, alive = lifetime_.token(), id = channel.id()] {
            queue.post(alive.guard([this, id] { onCaptureEnded(id); }));
        });
}

void AudioMixerEngine::onCaptureEnded(const std::string& id) {
    // The device (or the sound server) went away under a running capture: offline until the
    // device synchronisation finds the device again.
    auto* device = dynamic_cast<DeviceAudioChannel*>(channel(id));
    if (device == nullptr || offlineChannels_.contains(id)) return;
    device->stop();
    offlineChannels_.insert(id);
    emit offlineChannelsChanged();
    qCWarning(lcAudio).noquote() << QString::fromStdString("AudioMixer [" + id +
                                                           "] capture ended: the device is gone");
}

void AudioMixerEngine::addMissingInputs(const std::vector<std::string>& ids,
                                        const std::vector<AudioInputSource>& devices) {
    for (const auto& id : ids) {
        if (processors_.contains(id)) continue;
        if (const auto* device = findDevice(devices, id)) addInput(*device);
    }
}

// Compares each device channel with the scan. Listed and offline means rebind and start; missing
// and online means stop and mark offline; the other two combinations need nothing.
void AudioMixerEngine::syncDeviceChannels(const std::vector<AudioInputSource>& devices) {
    bool changed = false;
    for (auto& [id, processor] : processors_) {
        auto* channel = dynamic_cast<DeviceAudioChannel*>(processor.get());
        if (channel == nullptr) continue;
        const auto* device = findDevice(devices, id);
        const bool offline = offlineChannels_.contains(id);
        if (device != nullptr && offline) {
            if (auto replaced = channel->replaceInput(*device); !replaced) {
                qCWarning(lcAudio).noquote() << QString::fromStdString(
                    "AudioMixer rebind '" + id + "' failed: " + replaced.error().message());
                // The id stays in offlineChannels_, so the next sync that lists the device tries
                // the rebind again.
                continue;
            }
            channel->start();
            offlineChannels_.erase(id);
            changed = true;
        } else if (device == nullptr && !offline) {
            channel->stop();
            offlineChannels_.insert(id);
            changed = true;
        }
    }
    // One signal covers all transitions of this pass, while the rebuild is requested even when
    // nothing changed.
    if (changed) emit offlineChannelsChanged();
    scheduleRebuild();
}

bool AudioMixerEngine::hasReturnedDevice(const std::vector<AudioInputSource>& devices) const {
    return std::any_of(offlineChannels_.begin(), offlineChannels_.end(),
                       [&](const std::string& id) { return findDevice(devices, id) != nullptr; });
}

// A known id returns the existing channel as it is; the name, icon, default and video source
// passed in are then ignored.
AudioTrackProcessor& AudioMixerEngine::addSourceChannel(const std::string& id,
                                                        const std::string& name,
                                                        const std::string& icon, bool afvDefault,
                                                        std::optional<std::string> videoSourceID) {
    if (auto* existing = channel(id)) return *existing;
    auto processor = std::make_shared<AudioTrackProcessor>(id, name, clock_);
    processor->videoSourceID = std::move(videoSourceID);
    AudioTrackProcessor& added = *processor;
    registerChannel(std::move(processor), {name, icon, true, afvDefault}, false);
    return added;
}

AudioTrackProcessor& AudioMixerEngine::addSystemAudioChannel(const std::string& id,
                                                             const std::string& name,
                                                             SystemAudioFilter filter) {
    if (auto* existing = channel(id)) return *existing;
    // The channel gets a way to make streams instead of one stream. The lambda reaches system_
    // through the engine, so it may only be called while the engine is alive.
    auto processor = std::make_shared<SystemAudioChannel>(
        id, name, std::move(filter), [this] { return system_.makeCaptureStream(); }, clock_);
    AudioTrackProcessor& added = *processor;
    registerChannel(std::move(processor), {name, "speaker.wave.2", true, false}, true);
    refreshSystemChannels();
    return added;
}

// The channel with sfxID cannot be removed, and an unknown id does nothing. The processor is
// stopped first, then its map entry, row, order entry and offline mark go before the rebuild, so
// the new feed lists no longer include it.
void AudioMixerEngine::removeChannel(const std::string& id) {
    auto found = processors_.find(id);
    if (found == processors_.end() || id == sfxID) return;
    found->second->stop();
    processors_.erase(found);
    std::erase_if(channels_, [&id](const ChannelInfo& row) { return row.id == id; });
    std::erase(channelOrder_, id);
    removedSinceSave_.insert(id);
    const bool wasOffline = offlineChannels_.erase(id) > 0;
    storeChannelOrder();
    rebuildAll();
    emit channelsChanged();
    if (wasOffline) emit offlineChannelsChanged();
}

void AudioMixerEngine::requestMicrophoneAccess() {
    // The sound server grants every client its sources; a portal check would answer here.
    micAuthorized_ = true;
    emit micAuthorizedChanged();
}

}  // namespace qm
