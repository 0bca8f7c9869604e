#pragma once

#include <set>
#include <string>

namespace qm {

// What the main switcher asks of the audio mixer engine.
class ProgramAudioMixer {
  public:
    virtual ~ProgramAudioMixer() = default;

    // Channels that follow video go on air exactly when their video source is in the set.
    virtual void applyAudioFollowsVideo(const std::set<std::string>& programSourceIDs) = 0;
    virtual bool programMuted() const = 0;
    virtual void setProgramMuted(bool muted) = 0;
    // Applies the program master: silent while muted, else the master gain.
    virtual void applyMaster() = 0;
};

}  // namespace qm
