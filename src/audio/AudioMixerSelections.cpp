/*
 * Edits the per-channel filter lists and the choice of channels to record separately, writing each
 * change to the settings as it happens. A filter edit changes channelFilters_, then goes through
 * applyFilters, saveFilters and channelFiltersChanged in that order. The record selection is a
 * flag plus a set of ids, and recordChannelList resolves them against the current rows. Taps carry
 * the chosen channels' blocks to a callback through their processors.
 */
#include <algorithm>

#include "audio/AudioMixerEngine.h"
#include "base/Settings.h"
#include "scene/FiniteValues.h"

// The engine's filter lists and its selection of isolated recording tracks, both kept in the
// settings.

namespace qm {

namespace {
constexpr std::string_view recordAllKey = "Quillmarrow.recordAllAudio";
constexpr std::string_view recordIDsKey = "Quillmarrow.recordAudioIDs";

// Throws if the document is not an object or a list does not decode. The map is returned whole or
// not at all, so a caller never sees half of it.
std::map<std::string, std::vector<AudioFilterConfig>> decodeFilterMap(const Json& j) {
    requireObject(j, "channel filters");
    std::map<std::string, std::vector<AudioFilterConfig>> map;
    for (const auto& [id, list] : j.items()) map[id] = list.get<std::vector<AudioFilterConfig>>();
    return map;
}
}  // namespace

// Runs the real decoder and drops its result, so this check accepts exactly what loadFilters can
// decode.
bool channelFilterMapDecodes(const Json& j) {
    try {
        decodeFilterMap(j);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void AudioMixerEngine::loadFilters() {
    // Decoding finishes before the assignment, so a throw leaves the current lists as they were
    // and passes on to the caller. With nothing stored they stay too.
    if (const auto stored = storedFilters_.read()) channelFilters_ = decodeFilterMap(*stored);
}

void AudioMixerEngine::saveFilters() {
    Json document = Json::object();
    for (const auto& [id, list] : channelFilters_) document[id] = list;
    storedFilters_.write(document);
}

void AudioMixerEngine::flushPendingSaves() { settings_.sync(); }

void AudioMixerEngine::addFilter(AudioFilterKind kind, const std::string& id) {
    // The subscript creates the channel's list when this is its first filter.
    channelFilters_[id].push_back(AudioFilterConfig::make(kind));
    filterEdited(id);
}

void AudioMixerEngine::removeFilter(const Uuid& filterID, const std::string& id) {
    // Uses find so that an unknown channel gains no empty entry. Removing a channel's last filter
    // leaves its empty list in the map.
    if (auto list = channelFilters_.find(id); list != channelFilters_.end()) {
        std::erase_if(list->second, [&filterID](const AudioFilterConfig& filter) {
            return filter.id == filterID;
        });
    }
    applyFilters(id);
    saveFilters();
    emit channelFiltersChanged();
}

// The pointer leads into the channel's vector, so adding or removing a filter there can invalidate
// it. Use it at once and don't keep it.
AudioFilterConfig* AudioMixerEngine::findFilter(const Uuid& filterID, const std::string& id) {
    auto list = channelFilters_.find(id);
    if (list == channelFilters_.end()) return nullptr;
    auto filter =
        std::find_if(list->second.begin(), list->second.end(),
                     [&filterID](const AudioFilterConfig& each) { return each.id == filterID; });
    return filter == list->second.end() ? nullptr : &*filter;
}

void AudioMixerEngine::filterEdited(const std::string& id) {
    applyFilters(id);
    saveFilters();
    emit channelFiltersChanged();
}

void AudioMixerEngine::setFilterEnabled(bool enabled, const Uuid& filterID, const std::string& id) {
    auto* filter = findFilter(filterID, id);
    if (filter == nullptr) return;
    filter->enabled = enabled;
    filterEdited(id);
}

void AudioMixerEngine::setFilterParam(const std::string& param, double value, const Uuid& filterID,
                                      const std::string& id) {
    auto* filter = findFilter(filterID, id);
    // Refused before the name is looked up: `params[param]` would add an unknown name.
    if (filter == nullptr || !acceptFinite("filter parameter", value)) return;
    filter->params[param] = value;
    filterEdited(id);
}

void AudioMixerEngine::loadRecordSelection() {
    recordAllAudio_ = settings_.boolValue(recordAllKey).value_or(false);
    if (const auto ids = settings_.stringArrayValue(recordIDsKey)) {
        // When no ids are stored, the set keeps its present content.
        recordAudioIDs_ = std::set<std::string>(ids->begin(), ids->end());
    }
}

void AudioMixerEngine::saveRecordSelection() {
    settings_.setBool(recordAllKey, recordAllAudio_);
    settings_.setStringArray(
        recordIDsKey, std::vector<std::string>(recordAudioIDs_.begin(), recordAudioIDs_.end()));
}

void AudioMixerEngine::setRecordAllAudio(bool all) {
    recordAllAudio_ = all;
    saveRecordSelection();
    emit recordSelectionChanged();
}

void AudioMixerEngine::setRecordAudioIDs(std::set<std::string> ids) {
    recordAudioIDs_ = std::move(ids);
    saveRecordSelection();
    emit recordSelectionChanged();
}

void AudioMixerEngine::toggleRecordAudio(const std::string& id) {
    auto ids = recordAudioIDs_;
    // erase returns how many ids it removed: 1 means the id was selected and is now off, 0 means
    // it has to be inserted. Working on a copy leaves the change, the save and the signal to
    // setRecordAudioIDs.
    if (!ids.erase(id)) ids.insert(id);
    setRecordAudioIDs(std::move(ids));
}

// The list follows the order of the rows, not of the set, and leaves out selected ids without a
// row. The record-all flag overrides the set without altering it, so switching it off brings the
// earlier selection back.
std::vector<std::pair<std::string, std::string>> AudioMixerEngine::recordChannelList() const {
    std::vector<std::pair<std::string, std::string>> list;
    for (const auto& row : channels_) {
        if (recordAllAudio_ || recordAudioIDs_.contains(row.id))
            list.emplace_back(row.id, row.name);
    }
    return list;
}

void AudioMixerEngine::setRecordTaps(const std::vector<std::string>& ids, RecordCallback callback) {
    for (const auto& id : ids) {
        auto* processor = channel(id);
        if (processor == nullptr) continue;
        // The id and the callback are captured by value because the tap outlives this call. It
        // runs on the channel's producer thread, so with several channels the callback can be
        // entered from several threads at once.
        processor->setRecordTap(
            [id, callback](const PcmBuffer& block, double time) { callback(id, block, time); });
    }
}

void AudioMixerEngine::clearRecordTaps() {
    // An empty tap tests false in the processor, which then skips it. This reaches every
    // processor, whatever ids setRecordTaps was given.
    for (auto& [id, processor] : processors_) processor->setRecordTap({});
}

}  // namespace qm
