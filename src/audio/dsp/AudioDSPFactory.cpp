/*
 * Maps a filter kind to a newly allocated block of the matching class and hands sole ownership to
 * the caller, who still has to prepare and update it.
 */
#include "audio/dsp/AudioDSPFactory.h"

#include "audio/dsp/CompressorDSP.h"
#include "audio/dsp/EQDSP.h"
#include "audio/dsp/GateDSP.h"
#include "audio/dsp/LimiterDSP.h"
#include "audio/dsp/NoiseReductionDSP.h"

namespace qm {

std::unique_ptr<AudioDSP> makeDSP(AudioFilterKind kind) {
    switch (kind) {
        case AudioFilterKind::eq:
            return std::make_unique<EQDSP>();
        case AudioFilterKind::compressor:
            return std::make_unique<CompressorDSP>();
        case AudioFilterKind::limiter:
            return std::make_unique<LimiterDSP>();
        case AudioFilterKind::gate:
            return std::make_unique<GateDSP>();
        case AudioFilterKind::noiseReduction:
            return std::make_unique<NoiseReductionDSP>();
    }
    // Reached for a value outside the enumerators; the caller still gets a usable block, never
    // null.
    return std::make_unique<PassthroughDSP>();
}

}  // namespace qm
