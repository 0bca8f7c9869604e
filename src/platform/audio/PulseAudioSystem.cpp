/*
 * Puts together the sound server's device backend and hands out streams. The backend owns the
 * connection made up front, while each stream gets only the server name, so no stream shares that
 * connection. Both factories end in the private constructor and differ in what a failed first
 * connection means.
 */
#include "platform/audio/PulseAudioSystem.h"

#include "platform/audio/PulseCaptureStream.h"
#include "platform/audio/PulsePlaybackStream.h"

namespace qm {

tl::expected<std::unique_ptr<PulseAudioSystem>, PulseError> PulseAudioSystem::connect(
    const std::string& server, const HostClock& clock) {
    auto connection = PulseConnection::connect("Quillmarrow", server);
    if (!connection) return tl::unexpected(connection.error());
    auto devices = std::make_unique<PulseDeviceBackend>(std::move(*connection));
    return std::unique_ptr<PulseAudioSystem>(
        new PulseAudioSystem(server, clock, std::move(devices)));
}

std::unique_ptr<PulseAudioSystem> PulseAudioSystem::open(const std::string& server,
                                                         const HostClock& clock) {
    // A failed attempt drops its error and builds the backend from the server name alone, so the
    // result is never null.
    if (auto connected = connect(server, clock)) return std::move(*connected);
    return std::unique_ptr<PulseAudioSystem>(
        new PulseAudioSystem(server, clock, std::make_unique<PulseDeviceBackend>(server)));
}

PulseAudioSystem::PulseAudioSystem(std::string server, const HostClock& clock,
                                   std::unique_ptr<PulseDeviceBackend> devices)
    : server_(std::move(server)), clock_(clock), devices_(std::move(devices)) {}

std::unique_ptr<AudioPlaybackStream> PulseAudioSystem::makePlaybackStream() {
    return std::make_unique<PulsePlaybackStream>(server_);
}

std::unique_ptr<AudioCaptureStream> PulseAudioSystem::makeCaptureStream() {
    // The stream keeps a reference to the clock, which must outlive it.
    return std::make_unique<PulseCaptureStream>(server_, clock_);
}

}  // namespace qm
