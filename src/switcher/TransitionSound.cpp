#include "switcher/TransitionSound.h"

namespace qm {

void to_json(Json& j, const TransitionSound& s) {
    j = Json{{"id", s.id},     {"soundID", s.soundID}, {"delay", s.delay},
             {"gain", s.gain}, {"fadeIn", s.fadeIn},   {"fadeOut", s.fadeOut}};
}

void from_json(const Json& j, TransitionSound& s) {
    requireObject(j, "TransitionSound");
    TransitionSound out;
    readLenient(j, "id", out.id);
    readRequired(j, "soundID", out.soundID);
    readLenient(j, "delay", out.delay);
    readLenient(j, "gain", out.gain);
    readLenient(j, "fadeIn", out.fadeIn);
    readLenient(j, "fadeOut", out.fadeOut);
    s = out;
}

}  // namespace qm
