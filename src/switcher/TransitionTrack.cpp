/*
 * Converts a track to and from JSON; the source id is required, and a read that throws leaves the
 * target track unchanged.
 */
#include "switcher/TransitionTrack.h"

namespace qm {

void to_json(Json& j, const TransitionTrack& t) {
    j = Json{{"id", t.id}, {"sourceID", t.sourceID}, {"keyframes", t.keyframes}};
}

void from_json(const Json& j, TransitionTrack& t) {
    requireObject(j, "TransitionTrack");
    TransitionTrack out;
    readLenient(j, "id", out.id);
    readRequired(j, "sourceID", out.sourceID);
    readLenient(j, "keyframes", out.keyframes);
    t = std::move(out);
}

}  // namespace qm
