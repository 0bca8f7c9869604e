/*
 * Keeps the program mix running on the chosen output device or else on an internal clock. Each
 * channel has a processor for its audio and a published row; a start gathers the processors' feeds
 * and clip players into the mix, whose blocks go through the tap to the sinks. Events from the
 * sound server's threads are posted to the main queue under a lifetime guard, so they touch the
 * engine only there. The renderer must be stopped before rings are reset or the engine goes,
 * because its callback uses the mix directly.
 */
#include "audio/AudioMixerEngine.h"

#include <algorithm>

#include "audio/AudioLog.h"
#include "audio/SystemAudioChannel.h"
#include "base/Log.h"

namespace qm {

AudioMixerEngine::AudioMixerEngine(AudioSystem& system, Settings& settings, MainQueue& mainQueue,
                                   const HostClock& clock, std::unique_ptr<MixClock> internalClock,
                                   Options options)
    : system_(system),
      settings_(settings),
      mainQueue_(mainQueue),
      clock_(clock),
      storedRouting_(settings, "Quillmarrow.channelRouting", channelRoutingMapDecodes),
      storedMonitors_(settings, "Quillmarrow.monitorOutputs", monitorOutputListDecodes),
      storedFilters_(settings, "Quillmarrow.channelFilters", channelFilterMapDecodes),
      tap_(sinks_, options.threadedTap),
      mix_(tap_),
      internalClock_(std::move(internalClock)) {
    // Stored filters and order come before the effects channel, which applies both as it is added.
    loadMonitorOutputs();
    loadFilters();
    loadChannelOrder();
    loadRecordSelection();
    addSfxChannel();
    // The handler runs on the server's thread: it only posts, holding the engine weakly.
    deviceHandler_ = system_.devices().addChangeHandler(
        [this, &mainQueue, alive = lifetime_.token()](AudioDeviceBackend::Change change) {
            // `this` is used only inside the guarded call, so an event still queued when the
            // engine goes is dropped.
            mainQueue.post(alive.guard([this, change] {
                if (change == AudioDeviceBackend::Change::devices) {
                    checkWatchedDevices();
                } else {
                    refreshSystemChannels();
                }
            }));
        });
    // Without a sound server the mix starts on the internal clock and the server is looked for.
    if (auto present = system_.devices().outputDevices(); !present) followServer(present);
    startProgramEngine();
    meterTimer_.start(
        meterInterval, [this] { meterTick(); }, MainQueueTimer::FirstTick::afterInterval);
}

AudioMixerEngine::~AudioMixerEngine() {
    // Queued work is cut off first; rendering then stops before the processors it draws on.
    lifetime_.end();
    system_.devices().removeChangeHandler(deviceHandler_);
    stopRendering();
    for (auto& bus : monitorBuses_) {
        if (bus->playback) bus->playback->stop();
    }
    for (auto& [id, processor] : processors_) processor->stop();
    // What the engine changed is on disk when it goes, even inside a coalesced save's window.
    flushPendingSaves();
}

void AudioMixerEngine::postGuarded(std::function<void()> work, double delay) {
    mainQueue_.postAfter(delay, lifetime_.guard(std::move(work)));
}

void AudioMixerEngine::addSfxChannel() {
    auto processor = std::make_shared<AudioTrackProcessor>(sfxID, "Sound FX", clock_, true);
    const auto routing = loadRouting();
    const auto saved = routing.find(sfxID);
    // Saved routing wins; otherwise the channel starts at 0.9, on air and monitored. Cue is not
    // restored.
    processor->level = saved != routing.end() ? saved->second.level : 0.9f;
    processor->air = saved == routing.end() || saved->second.air;
    processor->monitor = saved == routing.end() || saved->second.monitor;
    processor->cue = false;
    const std::string name =
        saved != routing.end() && saved->second.name ? *saved->second.name : "Sound FX";
    channels_.push_back({sfxID, name, processor->level, processor->air, false, processor->monitor,
                         false, false, "music.note"});
    // The processor is moved only after the row has copied its values; `applyFilters` then finds
    // it in this map.
    processors_.emplace(sfxID, std::move(processor));
    applyFilters(sfxID);
    applyChannelOrder();
    applyAllGains();
}

AudioTrackProcessor* AudioMixerEngine::channel(const std::string& id) const {
    auto found = processors_.find(id);
    return found == processors_.end() ? nullptr : found->second.get();
}

std::weak_ptr<AudioTrackProcessor> AudioMixerEngine::weakChannel(const std::string& id) const {
    auto found = processors_.find(id);
    return found == processors_.end() ? nullptr : found->second;
}

bool AudioMixerEngine::anyCued() const {
    return std::any_of(channels_.begin(), channels_.end(),
                       [](const ChannelInfo& row) { return row.cue; });
}

void AudioMixerEngine::applyAllGains() {
    // Each processor is told whether any channel is cued, so one cue change means updating them
    // all.
    const bool cued = anyCued();
    for (auto& [id, processor] : processors_) processor->applyGains(cued);
}

void AudioMixerEngine::applyFilters(const std::string& id) {
    auto processor = processors_.find(id);
    if (processor == processors_.end()) return;
    auto filters = channelFilters_.find(id);
    // A channel without a stored list is given an empty one rather than skipped.
    processor->second->filterChain().setConfigs(
        filters == channelFilters_.end() ? std::vector<AudioFilterConfig>{} : filters->second);
}

void AudioMixerEngine::setProgramMasterGain(float gain) {
    // Compared before the assignment. The callback below runs even for an unchanged gain, the
    // signal only for a real change.
    const bool changed = programMasterGain_ != gain;
    programMasterGain_ = gain;
    applyMaster();
    if (onMasterChanged) onMasterChanged();
    if (changed) emit programChanged();
}

void AudioMixerEngine::setProgramMuted(bool muted) {
    const bool changed = programMuted_ != muted;
    programMuted_ = muted;
    applyMaster();
    if (changed) emit programChanged();
}

void AudioMixerEngine::applyMaster() {
    // Mute leaves the stored gain alone: at 0.8 the mix gets 0, and 0.8 again on unmuting.
    mix_.setMasterGain(programMuted_ ? 0.0f : programMasterGain_);
}

void AudioMixerEngine::stopRendering() {
    if (playback_) playback_->stop();
    internalClock_->stop();
    playingOnDevice_ = false;
}

void AudioMixerEngine::startProgramEngine() {
    // Either renderer may still run from an earlier start, and the ring resets below need both
    // stopped.
    stopRendering();
    std::vector<std::shared_ptr<AudioLiveFeed>> feeds;
    std::vector<std::shared_ptr<ClipPlayer>> players;
    for (const auto& [id, processor] : processors_) {
        // Clip channels reach the mix through a player, the others through a ring.
        if (processor->isClipChannel()) {
            players.push_back(processor->programPlayer());
            continue;
        }
        const auto& feed = processor->programFeedHandle();
        feed->ring().reset();  // nothing reads it now
        feeds.push_back(feed);
    }
    // The program always renders, on its device or on the internal clock.
    for (const auto& player : players) player->setAttached(true);
    mix_.setFeeds(std::move(feeds));
    mix_.setPlayers(std::move(players));
    applyMaster();
    tap_.anchor(clock_.now());

    // A device known to be offline is not tried; like a failed start, it falls through to the
    // internal clock.
    if (programOutput_ && !programOutputOffline_) {
        bindOutputDevice(*programOutput_);
        if (!playback_) {
            // Made on first need and reused by later starts, so the failure handler is set once.
            playback_ = system_.makePlaybackStream();
            playback_->setFailureHandler([this, &queue = mainQueue_, alive = lifetime_.token()] {
                queue.post(alive.guard([this] { onPlaybackFailed(); }));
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
    // The null output means that no device takes the samples; the mix still renders, so the tap
    // keeps getting blocks.
    internalClock_->start([this](std::uint32_t frames) { mix_.render(nullptr, frames); });
}

void AudioMixerEngine::onPlaybackFailed() {
    // Stopping clears this flag, so a repeated report that arrives before the next device start
    // does nothing.
    if (!playingOnDevice_) return;
    // Keep the sinks fed at once; the rebuild that follows marks the device offline.
    stopRendering();
    // The mix keeps its feeds and players; only what drives it changes.
    tap_.anchor(clock_.now());
    startInternalClock();
    audioLog("program device stopped playing; mixing on the internal clock");
    handleConfigurationChange();
}

void AudioMixerEngine::refreshSystemChannels() {
    std::vector<SystemAudioChannel*> channels;
    for (auto& [id, processor] : processors_) {
        if (auto* system = dynamic_cast<SystemAudioChannel*>(processor.get())) {
            channels.push_back(system);
        }
    }
    // Saves asking the server when no channel would use the answer.
    if (channels.empty()) return;
    auto playing = system_.devices().playingStreams();
    // On failure no channel is refreshed, rather than being handed an empty list.
    if (!playing) {
        qCWarning(lcAudio).noquote()
            << "AudioMixer playing-stream list failed:" << playing.error().message().c_str();
        return;
    }
    for (auto* channel : channels) channel->refreshStreams(*playing);
}

}  // namespace qm
