/*
 * Keeps an ordered list of filter blocks that is replaced as a whole when the settings or the
 * format change. Both prepare and setConfigs build the next list aside and hand it to publish,
 * which numbers it. On the audio side, process compares that number with the last one it applied,
 * passes on parameters if it differs, and then runs the enabled blocks in order.
 */
#include "audio/dsp/FilterChain.h"

#include <map>

#include "audio/dsp/AudioDSPFactory.h"

namespace qm {

std::shared_ptr<AudioDSP> FilterChain::makePrepared(AudioFilterKind kind, double sampleRate,
                                                    int channels, const FilterParams& params) {
    std::shared_ptr<AudioDSP> dsp = makeDSP(kind);
    dsp->prepare(sampleRate, channels);
    // Must follow prepare, since blocks derive coefficients from the sample rate stored there.
    dsp->update(params);
    return dsp;
}

void FilterChain::prepare(double sampleRate, int channels) {
    sampleRate_ = sampleRate;
    channels_ = channels;
    // Works on a copy, as the producer may be reading the published list.
    std::vector<Running> next = list_.current()->entries;
    for (auto& running : next) {
        running.entry.dsp = makePrepared(running.entry.kind, sampleRate, channels, running.params);
    }
    publish(std::move(next));
}

void FilterChain::setConfigs(const std::vector<AudioFilterConfig>& configs) {
    std::map<Uuid, const Entry*> current;
    for (const auto& running : list_.current()->entries)
        current.emplace(running.entry.id, &running.entry);
    std::vector<Running> next;
    for (const auto& config : configs) {
        FilterParams params = resolvedParams(config);
        auto found = current.find(config.id);
        // A filter whose kind changed under the same identifier gets a new block, since the old
        // one is of another class.
        if (found != current.end() && found->second->kind == config.kind) {
            // Old and new list share this block, so it is not updated here; process does that on
            // the producer thread.
            next.push_back(
                {{config.id, config.kind, config.enabled, found->second->dsp}, std::move(params)});
            current.erase(found);  // a damaged list's duplicate identifier gets its own block
        } else {
            auto dsp = makePrepared(config.kind, sampleRate_, channels_, params);
            next.push_back(
                {{config.id, config.kind, config.enabled, std::move(dsp)}, std::move(params)});
        }
    }
    publish(std::move(next));
}

void FilterChain::publish(std::vector<Running> entries) {
    auto next = std::make_shared<List>();
    next->entries = std::move(entries);
    // If the producer last applied 3 and lists 4 and 5 follow, it sees 5 and applies that one
    // alone.
    next->generation = list_.current()->generation + 1;
    list_.publish(std::move(next));
}

void FilterChain::process(PcmBuffer& buffer) {
    // Holding the pointer for the whole call keeps the list and its blocks alive if another is
    // published meanwhile.
    const std::shared_ptr<const List> list = list_.load();
    if (list->generation != appliedGeneration_) {
        // Every block of a newer list takes its parameters: lists published meanwhile are
        // skipped, and the newest holds every block's latest values.
        for (const auto& running : list->entries) running.entry.dsp->update(running.params);
        appliedGeneration_ = list->generation;
    }
    for (const auto& running : list->entries) {
        // A disabled block still takes parameters above, but its running state stands still.
        if (running.entry.enabled) running.entry.dsp->process(buffer);
    }
}

std::vector<FilterChain::Entry> FilterChain::entries() const {
    std::vector<Entry> entries;
    for (const auto& running : list_.current()->entries) entries.push_back(running.entry);
    return entries;
}

}  // namespace qm
