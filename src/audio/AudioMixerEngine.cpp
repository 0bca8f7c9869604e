#include "audio/AudioMixerEngine.h"

#include <algorithm>

#include "audio/AudioLog.h"
#include "audio/DeviceAudioChannel.h"
#include "audio/SystemAudioChannel.h"
#include "base/Log.h"

namespace qm {

namespace {
constexpr double rebuildDelaySeconds = 0.4;
constexpr double configChangeQuietSeconds = 1.0;
constexpr double serverRetrySeconds = 1.0;
}  // namespace

AudioMixerEngine::AudioMixerEngine(AudioSystem& system, MainQueue& mainQueue,
                                   const HostClock& clock, std::unique_ptr<MixClock> internalClock,
                                   Options options)
    : system_(system),
      mainQueue_(mainQueue),
      clock_(clock),
      tap_(sinks_, options.threadedTap),
      mix_(tap_),
      internalClock_(std::move(internalClock)) {
    // The handler runs on the server's thread: it only posts, holding the engine weakly.
    system_.devices().setChangeHandler(
        [this, &mainQueue, alive = std::weak_ptr<bool>(alive_)](AudioDeviceBackend::Change change) {
            mainQueue.post([this, alive, change] {
                if (alive.expired()) return;
                if (change == AudioDeviceBackend::Change::devices) {
                    checkWatchedDevices();
                } else {
                    refreshSystemChannels();
                }
            });
        });
    startProgramEngine();
}

AudioMixerEngine::~AudioMixerEngine() {
    alive_.reset();
    system_.devices().setChangeHandler({});
    stopRendering();
    for (auto& [id, processor] : processors_) processor->stop();
}

void AudioMixerEngine::postGuarded(std::function<void()> work, double delay) {
    mainQueue_.postAfter(delay, [alive = std::weak_ptr<bool>(alive_), work = std::move(work)] {
        if (!alive.expired()) work();
    });
}

AudioTrackProcessor& AudioMixerEngine::insert(std::shared_ptr<AudioTrackProcessor> processor) {
    const std::string id = processor->id();
    if (auto existing = processors_.find(id); existing != processors_.end()) {
        existing->second->stop();
        processors_.erase(existing);
        std::erase(order_, id);
    }
    AudioTrackProcessor& inserted = *processor;
    processors_.emplace(id, std::move(processor));
    order_.push_back(id);
    applyFilters(id);
    rebuildAll();
    return inserted;
}

AudioTrackProcessor& AudioMixerEngine::addPushedChannel(const std::string& id,
                                                        const std::string& name) {
    return insert(std::make_shared<AudioTrackProcessor>(id, name, clock_));
}

AudioTrackProcessor& AudioMixerEngine::addDeviceChannel(const AudioInputSource& source) {
    auto& channel =
        insert(std::make_shared<DeviceAudioChannel>(source, system_.makeCaptureStream(), clock_));
    channel.start();
    return channel;
}

AudioTrackProcessor& AudioMixerEngine::addSystemAudioChannel(const std::string& id,
                                                             const std::string& name,
                                                             SystemAudioFilter filter) {
    auto& channel = insert(std::make_shared<SystemAudioChannel>(
        id, name, std::move(filter), [this] { return system_.makeCaptureStream(); }, clock_));
    channel.start();
    refreshSystemChannels();
    return channel;
}

void AudioMixerEngine::removeChannel(const std::string& id) {
    auto found = processors_.find(id);
    if (found == processors_.end()) return;
    found->second->stop();
    processors_.erase(found);
    std::erase(order_, id);
    rebuildAll();
}

AudioTrackProcessor* AudioMixerEngine::channel(const std::string& id) const {
    auto found = processors_.find(id);
    return found == processors_.end() ? nullptr : found->second.get();
}

std::vector<std::string> AudioMixerEngine::channelIds() const { return order_; }

bool AudioMixerEngine::anyCued() const {
    return std::any_of(processors_.begin(), processors_.end(),
                       [](const auto& entry) { return entry.second->cue; });
}

void AudioMixerEngine::applyAllGains() {
    const bool cued = anyCued();
    for (auto& [id, processor] : processors_) processor->applyGains(cued);
}

void AudioMixerEngine::setChannelFilters(const std::string& id,
                                         std::vector<AudioFilterConfig> filters) {
    channelFilters_[id] = std::move(filters);
    applyFilters(id);
}

void AudioMixerEngine::applyFilters(const std::string& id) {
    auto processor = processors_.find(id);
    if (processor == processors_.end()) return;
    auto filters = channelFilters_.find(id);
    processor->second->filterChain().setConfigs(
        filters == channelFilters_.end() ? std::vector<AudioFilterConfig>{} : filters->second);
}

void AudioMixerEngine::setProgramMasterGain(float gain) {
    programMasterGain_ = gain;
    applyMaster();
    if (onMasterChanged) onMasterChanged();
}

void AudioMixerEngine::setProgramMuted(bool muted) {
    programMuted_ = muted;
    applyMaster();
}

void AudioMixerEngine::applyMaster() {
    mix_.setMasterGain(programMuted_ ? 0.0f : programMasterGain_);
}

void AudioMixerEngine::stopRendering() {
    if (playback_) playback_->stop();
    internalClock_->stop();
    playingOnDevice_ = false;
}

void AudioMixerEngine::startProgramEngine() {
    stopRendering();
    std::vector<std::shared_ptr<AudioLiveFeed>> feeds;
    for (const auto& id : order_) {
        const auto& feed = processors_.at(id)->programFeedHandle();
        feed->ring().reset();  // nothing reads it now
        feeds.push_back(feed);
    }
    mix_.setFeeds(std::move(feeds));
    applyMaster();
    tap_.anchor(clock_.now());

    if (programOutput_ && !programOutputOffline_) {
        bindOutputDevice(*programOutput_);
        if (!playback_) {
            playback_ = system_.makePlaybackStream();
            playback_->setFailureHandler(
                [this, &queue = mainQueue_, alive = std::weak_ptr<bool>(alive_)] {
                    queue.post([this, alive] {
                        if (!alive.expired()) onPlaybackFailed();
                    });
                });
        }
        auto started = playback_->start(
            programOutput_->uid, [this](float* out, std::uint32_t n) { mix_.render(out, n); });
        if (started) {
            playingOnDevice_ = true;
            applyAllGains();
            return;
        }
        qCWarning(lcAudio).noquote()
            << "AudioMixer program engine start failed:" << started.error().message().c_str();
    }
    startInternalClock();
    applyAllGains();
}

void AudioMixerEngine::startInternalClock() {
    internalClock_->start([this](std::uint32_t frames) { mix_.render(nullptr, frames); });
}

void AudioMixerEngine::onPlaybackFailed() {
    if (!playingOnDevice_) return;
    // Keep the sinks fed at once; the rebuild that follows marks the device offline.
    stopRendering();
    tap_.anchor(clock_.now());
    startInternalClock();
    audioLog("program device stopped playing; mixing on the internal clock");
    handleConfigurationChange();
}

void AudioMixerEngine::bindOutputDevice(const AudioOutputDevice& device) {
    // The server resamples the 48 kHz program to the device's own rate, so nothing is pinned.
    if (pinAttempted_.insert(device.id).second) {
        audioLog("device " + std::to_string(device.id) + " (" + device.name +
                 "): the sound server converts the 48000 Hz program to its rate, nothing to pin");
    }
}

std::vector<AudioOutputDevice> AudioMixerEngine::scanOutputDevices() {
    auto devices = system_.devices().outputDevices();
    if (!devices) {
        qCWarning(lcAudio).noquote()
            << "AudioMixer output device scan failed:" << devices.error().message().c_str();
        return {};
    }
    return *devices;
}

std::optional<AudioOutputDevice> AudioMixerEngine::deviceWithUID(const std::string& uid) {
    for (auto& device : scanOutputDevices()) {
        if (device.uid == uid) return device;
    }
    return std::nullopt;
}

void AudioMixerEngine::setProgramOutput(std::optional<AudioOutputDevice> device) {
    programOutput_ = device;
    programSavedUID_ = device ? std::optional(device->uid) : std::nullopt;
    programOutputOffline_ = false;
    watched_ = watchedDevices(scanOutputDevices());
    startProgramEngine();
}

std::vector<AudioMixerEngine::WatchedDevice> AudioMixerEngine::watchedDevices(
    const std::vector<AudioOutputDevice>& present) const {
    std::vector<std::string> uids;
    if (programSavedUID_) {
        uids.push_back(*programSavedUID_);
    } else if (programOutput_) {
        uids.push_back(programOutput_->uid);
    }
    std::vector<WatchedDevice> watched;
    for (const auto& uid : uids) {
        auto found = std::find_if(present.begin(), present.end(),
                                  [&uid](const AudioOutputDevice& d) { return d.uid == uid; });
        if (found == present.end()) {
            watched.push_back({uid, std::nullopt, 0});
        } else {
            watched.push_back({uid, found->id, found->sampleRate});
        }
    }
    return watched;
}

void AudioMixerEngine::checkWatchedDevices() {
    // Our own streams starting and stopping change their devices too: only what is bound counts.
    auto present = system_.devices().outputDevices();
    if (present) {
        if (serverLost_) {
            audioLog("sound server reachable again");
            serverLost_ = false;
            refreshSystemChannels();
        }
    } else {
        if (!serverLost_) {
            qCWarning(lcAudio).noquote()
                << "AudioMixer lost the sound server:" << present.error().message().c_str();
            serverLost_ = true;
        }
        if (!recheckPending_) {
            recheckPending_ = true;
            postGuarded(
                [this] {
                    recheckPending_ = false;
                    checkWatchedDevices();
                },
                serverRetrySeconds);
        }
    }
    auto watched = watchedDevices(present.value_or(std::vector<AudioOutputDevice>{}));
    if (watched == watched_) return;
    watched_ = std::move(watched);
    scheduleRebuild();
}

void AudioMixerEngine::refreshOutputDevices() {
    if (!programSavedUID_ && programOutput_) programSavedUID_ = programOutput_->uid;
    if (!programSavedUID_) return;
    auto found = deviceWithUID(*programSavedUID_);
    if (!found) {
        programOutputOffline_ = true;
        return;
    }
    if (!programOutput_ || programOutput_->id != found->id || programOutputOffline_) {
        programOutput_ = found;
    }
    programOutputOffline_ = false;
}

void AudioMixerEngine::rebuildAll() {
    audioLog("rebuildAll (program: " + (programOutput_ ? programOutput_->name : "none") +
             ", monitors: 0)");
    ++rebuildCount_;
    startProgramEngine();
}

void AudioMixerEngine::scheduleRebuild() {
    if (rebuildPending_) return;
    rebuildPending_ = true;
    postGuarded(
        [this] {
            rebuildPending_ = false;
            refreshOutputDevices();
            rebuildAll();
            suppressConfigChangesUntil_ = clock_.now() + configChangeQuietSeconds;
        },
        rebuildDelaySeconds);
}

void AudioMixerEngine::handleConfigurationChange() {
    if (clock_.now() < suppressConfigChangesUntil_) return;
    scheduleRebuild();
}

void AudioMixerEngine::refreshSystemChannels() {
    std::vector<SystemAudioChannel*> channels;
    for (auto& [id, processor] : processors_) {
        if (auto* system = dynamic_cast<SystemAudioChannel*>(processor.get())) {
            channels.push_back(system);
        }
    }
    if (channels.empty()) return;
    auto playing = system_.devices().playingStreams();
    if (!playing) {
        qCWarning(lcAudio).noquote()
            << "AudioMixer playing-stream list failed:" << playing.error().message().c_str();
        return;
    }
    for (auto* channel : channels) channel->refreshStreams(*playing);
}

}  // namespace qm
