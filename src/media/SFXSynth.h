#pragma once

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace qm::SFXSynth {

inline constexpr int kSampleRate = 48000;
inline constexpr float kPeak = 0.85f;

// A starter sound: mono float samples at 48 kHz, the same on every render (noise included).
struct Preset {
    std::string_view name;
    std::vector<float> (*make)();
};

// The fifteen starter sounds in display order.
std::span<const Preset> presets();

// Scales so that the loudest sample is ±peak; near-silent input is returned unchanged.
std::vector<float> normalize(std::vector<float> samples, float peak);

// Renders, normalises to kPeak and writes a 16-bit mono WAVE file atomically, replacing any file
// there. False, with the line "SFXSynth write failed for <name>: <reason>" logged, on failure.
bool writeWAV(std::string_view name, std::vector<float> (*make)(),
              const std::filesystem::path& url);

// The drum roll's hits: their start samples, then the closing tone's first and last sample.
struct DrumRollSchedule {
    std::vector<int> hitStarts;
    int toneFirst = 0;
    int toneLast = 0;
};
DrumRollSchedule drumRollSchedule();

}  // namespace qm::SFXSynth
