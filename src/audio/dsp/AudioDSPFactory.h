#pragma once

#include <memory>

#include "audio/dsp/AudioDSP.h"

namespace qm {

// A new block of the kind's class, in its initial state.
std::unique_ptr<AudioDSP> makeDSP(AudioFilterKind kind);

}  // namespace qm
