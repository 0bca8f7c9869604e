#pragma once

#include <nlohmann/json_fwd.hpp>

#include "base/Uuid.h"
#include "scene/VideoFilterKind.h"

namespace qm {

// One filter of a layer's stack. `params` holds only what was stored, possibly keys the kind
// does not know; readers go through `resolvedParams`. JSON: "id", "kind", "enabled", "params",
// all required.
struct VideoFilterConfig {
    Uuid id = Uuid::generate();
    VideoFilterKind kind = VideoFilterKind::bw;
    bool enabled = true;
    FilterParams params;

    // A new filter as the system adds it: fresh id, enabled, every default stored.
    static VideoFilterConfig make(VideoFilterKind kind);

    // The kind's defaults with every stored value written over them.
    FilterParams resolvedParams() const;

    bool operator==(const VideoFilterConfig&) const = default;
};

bool isFinite(const VideoFilterConfig& config);

void to_json(nlohmann::json& j, const VideoFilterConfig& config);
void from_json(const nlohmann::json& j, VideoFilterConfig& config);

}  // namespace qm
