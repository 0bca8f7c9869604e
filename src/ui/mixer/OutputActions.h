#pragma once

#include <optional>
#include <string>

#include "audio/MonitorBus.h"
#include "platform/audio/AudioOutputDevice.h"

namespace qm {

class AudioMixerEngine;

// What the output section's controls do, over the engine. A monitor row acts on the row it was
// drawn with; a bus that is gone makes its action do nothing.
void toggleProgramMute(AudioMixerEngine& engine);
void setMasterGain(AudioMixerEngine& engine, float gain);
void selectProgramOutput(AudioMixerEngine& engine, std::optional<AudioOutputDevice> device);
void toggleMonitorMute(AudioMixerEngine& engine, const MonitorInfo& row);
void setMonitorGain(AudioMixerEngine& engine, const MonitorInfo& row, float gain);
void selectMonitorDevice(AudioMixerEngine& engine, const MonitorInfo& row,
                         std::optional<AudioOutputDevice> device);
// "Monitor " and the count of outputs plus one; names need not be unique.
std::string nextMonitorName(std::size_t monitorCount);
void addMonitor(AudioMixerEngine& engine);

}  // namespace qm
