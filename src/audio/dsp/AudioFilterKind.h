/*
 * Defines the filter kinds, the names they are stored under and the access to their parameters.
 */
#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "base/JsonCoding.h"
#include "scene/FilterParam.h"

namespace qm {

// A new kind also needs a name, a place in allAudioFilterKinds, a table in paramSpecs and a case
// in makeDSP.
enum class AudioFilterKind { eq, compressor, limiter, gate, noiseReduction };

using FilterParams = std::map<std::string, double>;

// These strings are the JSON form, so changing one stops existing data from matching.
inline constexpr EnumTable<AudioFilterKind, 5> audioFilterKindNames{{
    {AudioFilterKind::eq, "eq"},
    {AudioFilterKind::compressor, "compressor"},
    {AudioFilterKind::limiter, "limiter"},
    {AudioFilterKind::gate, "gate"},
    {AudioFilterKind::noiseReduction, "noiseReduction"},
}};

// Every kind, in order.
std::span<const AudioFilterKind> allAudioFilterKinds();
// The kind's parameter rows, in the editor's order.
const std::vector<FilterParam>& paramSpecs(AudioFilterKind kind);
FilterParams defaultParams(AudioFilterKind kind);

void to_json(Json& j, AudioFilterKind kind);
void from_json(const Json& j, AudioFilterKind& kind);

}  // namespace qm
