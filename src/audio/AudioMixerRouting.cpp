/*
 * Keeps the channel rows in step with the processors that carry their audio, and stores routing
 * and display order in the settings. A setter changes the row first, mirrors the value into the
 * processor if there is one, emits channelsChanged, and where the sound is affected recomputes the
 * gains before saving. Ids without a row are ignored. Saving merges the rows into the stored map
 * instead of replacing it. Display order has its own settings key and is written by moveChannel,
 * apart from the routing.
 */
#include <algorithm>

#include "audio/AudioMixerEngine.h"
#include "audio/TrimmedText.h"
#include "base/Log.h"
#include "base/Settings.h"
#include "scene/FiniteValues.h"

// The rows of the engine: routing setters, audio-follows-video, display order and the saved
// routing.

namespace qm {

namespace {
constexpr std::string_view orderKey = "Quillmarrow.channelOrder";

}  // namespace

// Linear search by id. The index holds until channels_ is reordered or changes size, so callers
// use it at once and look it up again after an erase.
std::optional<std::size_t> AudioMixerEngine::channelIndex(const std::string& id) const {
    auto found = std::find_if(channels_.begin(), channels_.end(),
                              [&id](const ChannelInfo& row) { return row.id == id; });
    if (found == channels_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - channels_.begin());
}

void AudioMixerEngine::setLevel(const std::string& id, float level) {
    const auto index = channelIndex(id);
    if (!index) return;
    // A refused level ends the call here, so the processor, the gains and the stored routing keep
    // the previous value.
    if (!assignIfFinite(channels_[*index].level, level, "channel level")) return;
    if (auto* processor = channel(id)) processor->level = level;
    emit channelsChanged();
    applyAllGains();
    saveRouting();
}

// The two member pointers name the same switch in the row and in the processor, so one body serves
// air, cue, monitor and afv. False means the id has no row, and the callers then skip gains and
// saving. A row without a processor still counts as a success.
bool AudioMixerEngine::setFlag(const std::string& id, bool ChannelInfo::*row,
                               bool AudioTrackProcessor::*field, bool value) {
    const auto index = channelIndex(id);
    if (!index) return false;
    channels_[*index].*row = value;
    if (auto* processor = channel(id)) processor->*field = value;
    emit channelsChanged();
    return true;
}

void AudioMixerEngine::setAir(bool air, const std::string& id) {
    if (!setFlag(id, &ChannelInfo::air, &AudioTrackProcessor::air, air)) return;
    applyAllGains();
    saveRouting();
}

void AudioMixerEngine::setCue(bool cue, const std::string& id) {
    if (!setFlag(id, &ChannelInfo::cue, &AudioTrackProcessor::cue, cue)) return;
    applyAllGains();
    saveRouting();
}

void AudioMixerEngine::setMonitor(bool monitor, const std::string& id) {
    if (!setFlag(id, &ChannelInfo::monitor, &AudioTrackProcessor::monitor, monitor)) return;
    applyAllGains();
    saveRouting();
}

void AudioMixerEngine::setAfv(bool afv, const std::string& id) {
    // The program scene decides `air` at its next change.
    if (setFlag(id, &ChannelInfo::afv, &AudioTrackProcessor::afv, afv)) saveRouting();
}

void AudioMixerEngine::renameChannel(const std::string& id, const std::string& name) {
    const auto index = channelIndex(id);
    if (!index) return;
    const std::string text = trimmedText(name);
    // A name that is blank after trimming keeps the old one.
    if (text.empty()) return;
    channels_[*index].name = text;
    emit channelsChanged();
    saveRouting();
}

// Writes the flags directly rather than through setCue, so that clearing many channels costs one
// signal, one gain pass and one save.
void AudioMixerEngine::clearCue() {
    for (auto& row : channels_) {
        row.cue = false;
        if (auto* processor = channel(row.id)) processor->cue = false;
    }
    emit channelsChanged();
    applyAllGains();
    saveRouting();
}

// Rows with afv off, without a processor or without a video source keep their air. The result
// isn't saved here: a scene change touches the settings no further, and the value is stored with
// the next saveRouting.
void AudioMixerEngine::applyAudioFollowsVideo(const std::set<std::string>& programSourceIDs) {
    bool changed = false;
    for (auto& row : channels_) {
        if (!row.afv) continue;
        auto* processor = channel(row.id);
        if (processor == nullptr || !processor->videoSourceID) continue;
        const bool air = programSourceIDs.contains(*processor->videoSourceID);
        // Compared before row.air is overwritten, so the signal goes out just when some row really
        // changed.
        changed = changed || row.air != air;
        row.air = air;
        processor->air = air;
    }
    if (changed) emit channelsChanged();
    applyAllGains();
}

void AudioMixerEngine::moveChannel(const std::string& id, const std::string& beforeID) {
    if (id == beforeID) return;
    const auto index = channelIndex(id);
    if (!index) return;
    ChannelInfo row = channels_[*index];
    channels_.erase(channels_.begin() + static_cast<std::ptrdiff_t>(*index));
    // Looked up after the erase, because positions behind the moved row have shifted. With rows A,
    // B, C, moving A before C leaves B, C, finds C at 1 and gives B, A, C. An unknown beforeID
    // puts the row at the end.
    const auto target = channelIndex(beforeID);
    channels_.insert(
        target ? channels_.begin() + static_cast<std::ptrdiff_t>(*target) : channels_.end(),
        std::move(row));
    channelOrder_.clear();
    for (const auto& each : channels_) channelOrder_.push_back(each.id);
    emit channelsChanged();
    storeChannelOrder();
}

void AudioMixerEngine::storeChannelOrder() { settings_.setStringArray(orderKey, channelOrder_); }

void AudioMixerEngine::loadChannelOrder() {
    channelOrder_ = settings_.stringArrayValue(orderKey).value_or(std::vector<std::string>{});
}

// Rows named in channelOrder_ come first in that order, the rest follow in their present order.
// With the order C, A and rows A, B, C the result is C, A, B. Ids without a row are skipped, and
// `taken` keeps an id listed twice from duplicating its row.
void AudioMixerEngine::applyChannelOrder() {
    std::vector<ChannelInfo> ordered;
    std::vector<bool> taken(channels_.size(), false);
    for (const auto& id : channelOrder_) {
        for (std::size_t i = 0; i < channels_.size(); ++i) {
            if (!taken[i] && channels_[i].id == id) {
                ordered.push_back(channels_[i]);
                taken[i] = true;
                break;
            }
        }
    }
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        if (!taken[i]) ordered.push_back(channels_[i]);
    }
    channels_ = std::move(ordered);
}

ChannelRoutingMap AudioMixerEngine::loadRouting() const {
    const auto stored = storedRouting_.read();
    return stored ? decodeChannelRoutingMap(*stored) : ChannelRoutingMap{};
}

void AudioMixerEngine::saveRouting() {
    // Channels without a row (a saved input whose device is absent) keep their stored entry;
    // only channels removed since the last save lose theirs.
    ChannelRoutingMap map = loadRouting();
    // Erased before the rows are written, so a channel removed and added again since the last save
    // gets its entry back from its row.
    for (const auto& id : removedSinceSave_) map.erase(id);
    for (const auto& row : channels_) {
        map[row.id] = Routing{row.level, row.air, row.cue, row.monitor, row.afv, row.name};
    }
    Json document = Json::object();
    for (const auto& [id, routing] : map) document[id] = routing;
    storedRouting_.write(document);
    removedSinceSave_.clear();
}

}  // namespace qm
