/*
 * Maps the output section's controls to engine calls, so that the row and column layouts share one
 * behaviour. Program actions read the engine's current state, while monitor actions take the id
 * and the old mute state from the row passed in.
 */
#include "ui/mixer/OutputActions.h"

#include "audio/AudioMixerEngine.h"

namespace qm {

void toggleProgramMute(AudioMixerEngine& engine) { engine.setProgramMuted(!engine.programMuted()); }

void setMasterGain(AudioMixerEngine& engine, float gain) { engine.setProgramMasterGain(gain); }

void selectProgramOutput(AudioMixerEngine& engine, std::optional<AudioOutputDevice> device) {
    engine.setProgramOutput(std::move(device));
}

void toggleMonitorMute(AudioMixerEngine& engine, const MonitorInfo& row) {
    // Inverts the mute state the row showed, so a row drawn as muted always asks to unmute.
    engine.setMonitorMuted(row.id, !row.muted);
}

void setMonitorGain(AudioMixerEngine& engine, const MonitorInfo& row, float gain) {
    engine.setMonitorGain(row.id, gain);
}

void selectMonitorDevice(AudioMixerEngine& engine, const MonitorInfo& row,
                         std::optional<AudioOutputDevice> device) {
    engine.setMonitorDevice(row.id, std::move(device));
}

std::string nextMonitorName(std::size_t monitorCount) {
    // Counts outputs and does not look at their names: with "Monitor 1" and "Monitor 3" left, the
    // count of 2 gives "Monitor 3" again.
    return "Monitor " + std::to_string(monitorCount + 1);
}

void addMonitor(AudioMixerEngine& engine) {
    engine.addMonitorOutput(nextMonitorName(engine.monitors().size()));
}

}  // namespace qm
