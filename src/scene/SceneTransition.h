#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "base/Uuid.h"

namespace qm {

// A scene's own transition, used when the scene is taken to Program. `kind` is the raw value of
// a built-in `TransitionKind`; `customID` names a custom transition. "duration" is required.
struct SceneTransition {
    std::optional<std::string> kind;
    std::optional<Uuid> customID;
    double duration = 0.5;
    bool operator==(const SceneTransition&) const = default;
};

bool isFinite(const SceneTransition& transition);

void to_json(nlohmann::json& j, const SceneTransition& transition);
void from_json(const nlohmann::json& j, SceneTransition& transition);

}  // namespace qm
