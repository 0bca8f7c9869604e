#pragma once

#include "audio/dsp/AudioFilterKind.h"
#include "base/Uuid.h"

namespace qm {

// One insert filter of a channel. Decoded strictly: every key is required.
struct AudioFilterConfig {
    Uuid id;
    AudioFilterKind kind = AudioFilterKind::eq;
    bool enabled = true;
    FilterParams params;
    bool operator==(const AudioFilterConfig&) const = default;

    // A new enabled filter of `kind` with a new identifier and the kind's defaults.
    static AudioFilterConfig make(AudioFilterKind kind);
};

// The kind's defaults with every stored value written over them (unknown keys are kept).
FilterParams resolvedParams(const AudioFilterConfig& config);

void to_json(Json& j, const AudioFilterConfig& config);
void from_json(const Json& j, AudioFilterConfig& config);

}  // namespace qm
