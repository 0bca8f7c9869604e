/*
 * Builds the argument strings that load each companion device's sink and source, and recognises
 * those modules and sinks again by the same names. Building and matching must stay in step, or
 * loaded modules would no longer be recognised.
 */
#include "app/CompanionAudioDevices.h"

#include <algorithm>

namespace qm {

namespace {
// The server splits arguments at blanks outside quotes, and the property list parser wants the
// value quoted again.
std::string describedAs(std::string_view key, std::string_view description) {
    return std::string(key) + "='device.description=\"" + std::string(description) + "\"'";
}
}  // namespace

std::string CompanionAudioDevice::sinkArgument() const {
    return "sink_name=" + std::string(uid) + " format=float32le rate=48000 channels=2 " +
           describedAs("sink_properties", description);
}

std::string CompanionAudioDevice::sourceArgument() const {
    // The master is the sink's own monitor: QuillmarrowMic_UID gives
    // source_name=QuillmarrowMic_UID.capture master=QuillmarrowMic_UID.monitor.
    return "source_name=" + captureName() + " master=" + std::string(uid) + ".monitor " +
           describedAs("source_properties", description);
}

bool isCompanionModule(const SoundServerModule& module) {
    for (const auto& device : kCompanionAudioDevices) {
        if (module.name == kNullSinkModule &&
            module.argument.starts_with("sink_name=" + std::string(device.uid) + " "))
            return true;
        if (module.name == kRemapSourceModule &&
            module.argument.starts_with("source_name=" + device.captureName() + " "))
            return true;
    }
    return false;
}

bool isCompanionOutput(std::string_view uid) {
    return std::any_of(kCompanionAudioDevices.begin(), kCompanionAudioDevices.end(),
                       [uid](const CompanionAudioDevice& device) { return device.uid == uid; });
}

}  // namespace qm
