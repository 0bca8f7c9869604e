#include "switcher/BuilderTrack.h"

#include <algorithm>

namespace qm {

double BuilderTrack::startTime(std::size_t i) const {
    double t = 0;
    const std::size_t count = std::min(i, stages.size());
    for (std::size_t s = 0; s < count; ++s) t += stages[s].hold + stages[s].toNext;
    return t;
}

double BuilderTrack::length() const {
    double t = 0;
    for (std::size_t s = 0; s < stages.size(); ++s) {
        t += stages[s].hold;
        if (s + 1 < stages.size()) t += stages[s].toNext;
    }
    return t;
}

}  // namespace qm
