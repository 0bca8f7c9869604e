#include "switcher/TransitionKeyframe.h"

namespace qm {

void to_json(Json& j, const TransitionKeyframe& k) {
    j = Json{{"time", k.time}, {"state", k.state}, {"yawDeg", k.yawDeg}, {"pitchDeg", k.pitchDeg}};
}

void from_json(const Json& j, TransitionKeyframe& k) {
    requireObject(j, "TransitionKeyframe");
    TransitionKeyframe out;
    readRequired(j, "time", out.time);
    readRequired(j, "state", out.state);
    readLenient(j, "yawDeg", out.yawDeg);
    readLenient(j, "pitchDeg", out.pitchDeg);
    k = std::move(out);
}

}  // namespace qm
