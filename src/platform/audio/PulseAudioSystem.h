#pragma once

#include "base/HostClock.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/PulseDeviceBackend.h"

namespace qm {

// The sound server (PulseAudio, or PipeWire through its PulseAudio service).
class PulseAudioSystem final : public AudioSystem {
  public:
    // `server` empty: the default server.
    static tl::expected<std::unique_ptr<PulseAudioSystem>, PulseError> connect(
        const std::string& server, const HostClock& clock);
    // Also without a server: device queries fail until one answers, then it is used.
    static std::unique_ptr<PulseAudioSystem> open(const std::string& server,
                                                  const HostClock& clock);

    AudioDeviceBackend& devices() override { return *devices_; }
    std::unique_ptr<AudioPlaybackStream> makePlaybackStream() override;
    std::unique_ptr<AudioCaptureStream> makeCaptureStream() override;

  private:
    PulseAudioSystem(std::string server, const HostClock& clock,
                     std::unique_ptr<PulseDeviceBackend> devices);

    std::string server_;
    const HostClock& clock_;
    std::unique_ptr<PulseDeviceBackend> devices_;
};

}  // namespace qm
