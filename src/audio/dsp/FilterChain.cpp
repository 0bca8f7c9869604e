#include "audio/dsp/FilterChain.h"

#include <map>

#include "audio/dsp/AudioDSPFactory.h"

namespace qm {

void FilterChain::prepare(double sampleRate, int channels) {
    std::lock_guard guard(lock_);
    sampleRate_ = sampleRate;
    channels_ = channels;
    for (auto& entry : entries_) entry.dsp->prepare(sampleRate, channels);
}

void FilterChain::setConfigs(const std::vector<AudioFilterConfig>& configs) {
    std::map<Uuid, Entry> current;
    double sampleRate = 0;
    int channels = 0;
    {
        std::lock_guard guard(lock_);
        for (const auto& entry : entries_) current.emplace(entry.id, entry);
        sampleRate = sampleRate_;
        channels = channels_;
    }
    // New blocks are made and prepared outside the lock (noise reduction plans its transforms),
    // so the producer thread is held up only for the swap and the parameter updates.
    std::vector<Entry> next;
    std::vector<bool> reused;
    for (const auto& config : configs) {
        auto found = current.find(config.id);
        if (found != current.end() && found->second.kind == config.kind) {
            next.push_back({config.id, config.kind, config.enabled, found->second.dsp});
            current.erase(found);  // a damaged list's duplicate identifier gets its own block
            reused.push_back(true);
        } else {
            std::shared_ptr<AudioDSP> dsp = makeDSP(config.kind);
            dsp->prepare(sampleRate, channels);
            dsp->update(resolvedParams(config));
            next.push_back({config.id, config.kind, config.enabled, std::move(dsp)});
            reused.push_back(false);
        }
    }
    std::lock_guard guard(lock_);
    for (std::size_t i = 0; i < next.size(); ++i) {
        if (sampleRate_ != sampleRate || channels_ != channels) {
            next[i].dsp->prepare(sampleRate_, channels_);
            next[i].dsp->update(resolvedParams(configs[i]));
        } else if (reused[i]) {
            next[i].dsp->update(resolvedParams(configs[i]));
        }
    }
    entries_ = std::move(next);
}

void FilterChain::process(PcmBuffer& buffer) {
    std::lock_guard guard(lock_);
    for (auto& entry : entries_) {
        if (entry.enabled) entry.dsp->process(buffer);
    }
}

std::vector<FilterChain::Entry> FilterChain::entries() const {
    std::lock_guard guard(lock_);
    return entries_;
}

}  // namespace qm
