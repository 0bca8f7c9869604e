/*
 * Each tick builds a fresh set of meter values from the processors, monitor buses and program mix,
 * carrying over only the decayed previous readings of channels that still exist. On every
 * fifteenth tick it also collects ring fill and trouble counters per channel. Both results are
 * announced by signal, the health report only when it differs from the last one.
 */
#include <algorithm>

#include "audio/AudioMixerEngine.h"

// The engine's meters with their ballistics, and the channels' buffer health.

namespace qm {

namespace {
// Applied once per tick: after a reading of 1.0 and then silence, inputs show 0.8, 0.64, 0.512,
// while peaks show 0.94, 0.8836.
constexpr float inputDecay = 0.8f;
constexpr float peakDecay = 0.94f;
constexpr long long ticksPerHealthReport = 15;

float decayed(const std::map<std::string, float>& previous, const std::string& id, float decay) {
    const auto found = previous.find(id);
    return found == previous.end() ? 0.0f : found->second * decay;
}
}  // namespace

void AudioMixerEngine::meterTick() {
    updateSoundEffectMeter();
    AudioMeters next;
    for (const auto& [id, processor] : processors_) {
        const float level = processor->meterLevel() * processor->level;
        next.inputs[id] = std::max(level, decayed(meters_.inputs, id, inputDecay));
        next.peaks[id] = std::max(level, decayed(meters_.peaks, id, peakDecay));
        // Lowered only after the reading above has been taken.
        processor->decayMeter();
    }
    for (const auto& bus : monitorBuses_) next.monitors[bus->id] = bus->mix.meterLevel();
    next.program = mix_.meterLevel();
    meters_ = std::move(next);
    emit metersChanged();
    if (++healthTick_ % ticksPerHealthReport == 0) updateHealth();
}

void AudioMixerEngine::updateHealth() {
    std::vector<AudioChannelHealth> report;
    for (const auto& row : channels_) {
        auto* processor = channel(row.id);
        if (processor == nullptr || processor->isClipChannel()) continue;
        auto feeds = processor->monitorFeeds();
        feeds.insert(feeds.begin(), processor->programFeedHandle());
        AudioChannelHealth health{row.id, row.name, 0, 0, 0, 0};
        std::int64_t fullest = 0;
        for (const auto& feed : feeds) {
            const auto& ring = feed->ring();
            // A negative fill counts as empty, and the fullest ring, not the sum, sets the buffer
            // time shown.
            fullest = std::max(fullest, std::max<std::int64_t>(ring.fill(), 0));
            health.underruns += static_cast<int>(ring.underruns());
            health.trims += static_cast<int>(ring.trims());
            health.overflows += static_cast<int>(ring.overflows());
        }
        // Frames at 48 kHz, rounded down: 4800 give 100 ms, 100 give 2 ms.
        health.bufferMS = static_cast<int>(fullest * 1000 / 48000);
        report.push_back(std::move(health));
    }
    if (report == audioHealth_) return;
    audioHealth_ = std::move(report);
    emit audioHealthChanged();
}

}  // namespace qm
