#pragma once

#include <memory>

#include "audio/AudioTrackProcessor.h"
#include "platform/audio/AudioCaptureStream.h"
#include "platform/audio/AudioInputSource.h"

namespace qm {

// A channel that records one capture source (a microphone, an interface, a virtual device).
// Its identifier is the source's uid; the capture stream's thread is its producer thread.
class DeviceAudioChannel final : public AudioTrackProcessor {
  public:
    DeviceAudioChannel(const AudioInputSource& source, std::unique_ptr<AudioCaptureStream> stream,
                       const HostClock& clock);
    ~DeviceAudioChannel() override;

    // Main thread. A failure to start is logged and leaves the channel silent.
    void start() override;
    void stop() override;
    bool isRunning() const { return stream_->isRunning(); }

  private:
    std::unique_ptr<AudioCaptureStream> stream_;
};

}  // namespace qm
