/*
 * Converts a scene transition to and from JSON and tests its duration for being finite. Encoding
 * works on a copy of the duration, so the caller's value stays as it was.
 */
#include "scene/SceneTransition.h"

#include "base/JsonCoding.h"
#include "scene/FiniteValues.h"

namespace qm {

bool isFinite(const SceneTransition& transition) { return isFinite(transition.duration); }

void to_json(Json& j, const SceneTransition& transition) {
    double duration = transition.duration;
    repairNonFinite(duration, SceneTransition{}.duration, "scene transition duration");
    j = Json::object();
    // An unset optional leaves its key out instead of writing null.
    if (transition.kind) j["kind"] = *transition.kind;
    if (transition.customID) j["customID"] = *transition.customID;
    j["duration"] = duration;
}

void from_json(const Json& j, SceneTransition& transition) {
    requireObject(j, "SceneTransition");
    // Starting from the defaults keeps an earlier kind or customID from surviving when the record
    // has no such key.
    transition = SceneTransition{};
    readLenient(j, "kind", transition.kind);
    readLenient(j, "customID", transition.customID);
    readRequired(j, "duration", transition.duration);
}

}  // namespace qm
