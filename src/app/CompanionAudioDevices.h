#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/audio/AudioDeviceBackend.h"

namespace qm {

// The three companion audio devices on the sound server: each a null sink that applications
// play into and a remapped source of its monitor that they record from. Module arguments are
// built from these fixed names only.
struct CompanionAudioDevice {
    std::string_view uid;          // the sink's name
    std::string_view description;  // what the system shows

    std::string captureName() const { return std::string(uid) + ".capture"; }
    std::string sinkArgument() const;
    std::string sourceArgument() const;
};

inline constexpr std::string_view kNullSinkModule = "module-null-sink";
inline constexpr std::string_view kRemapSourceModule = "module-remap-source";
inline constexpr std::string_view kSystemDeviceUID = "QuillmarrowSystem_UID";

inline constexpr std::array<CompanionAudioDevice, 3> kCompanionAudioDevices{{
    {"QuillmarrowMic_UID", "Quillmarrow Mic"},
    {"QuillmarrowSpeaker_UID", "Quillmarrow Speaker"},
    {kSystemDeviceUID, "Quillmarrow System"},
}};

// Whether the module is one of the six that install the devices.
bool isCompanionModule(const SoundServerModule& module);
// Whether the output device (a sink's name) is one of the three companion sinks.
bool isCompanionOutput(std::string_view uid);

}  // namespace qm
