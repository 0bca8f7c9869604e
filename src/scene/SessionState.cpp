/*
 * Converts the session state to and from JSON, with both scenes encoded by their own converters. A
 * duration that is not finite is written as the default, 0.5.
 */
#include "scene/SessionState.h"

#include "scene/FiniteValues.h"

namespace qm {

void to_json(Json& j, const SessionState& s) {
    j = Json{{"program", s.program},
             {"preview", s.preview},
             {"transition", s.transition},
             {"duration", finiteOr(s.duration, SessionState{}.duration, "session duration")},
             {"lockAspect", s.lockAspect}};
}

void from_json(const Json& j, SessionState& s) {
    requireObject(j, "SessionState");
    // Decoding fills a local value, so a throw at any key leaves the caller's state untouched.
    SessionState out;
    readRequired(j, "program", out.program);
    readRequired(j, "preview", out.preview);
    readRequired(j, "transition", out.transition);
    readRequired(j, "duration", out.duration);
    readRequired(j, "lockAspect", out.lockAspect);
    s = std::move(out);
}

}  // namespace qm
