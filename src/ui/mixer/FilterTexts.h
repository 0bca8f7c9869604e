#pragma once

#include <string>

#include "audio/dsp/AudioFilterKind.h"
#include "scene/FilterParam.h"

namespace qm {

// A filter kind as the mixer names and shows it.
std::string filterKindTitle(AudioFilterKind kind);
std::string filterKindSymbol(AudioFilterKind kind);

// The value text of one parameter row, by its unit and key. The value is clamped to the row's
// range first, so a stored number far outside it still reads as a whole number.
std::string filterValueText(const FilterParam& row, double value);

}  // namespace qm
