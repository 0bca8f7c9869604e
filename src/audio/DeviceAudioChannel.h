#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "audio/AudioTrackProcessor.h"
#include "platform/audio/AudioCaptureStream.h"
#include "platform/audio/AudioInputSource.h"

namespace qm {

// A channel that records one capture source (a microphone, an interface, a virtual device).
// Its identifier is the source's uid; the capture stream's thread is its producer thread. The
// stream never moves to another source, so a source that goes away ends it.
class DeviceAudioChannel final : public AudioTrackProcessor {
  public:
    DeviceAudioChannel(const AudioInputSource& source, std::unique_ptr<AudioCaptureStream> stream,
                       const HostClock& clock);
    ~DeviceAudioChannel() override;

    // Main thread. Opens the capture of the source; the sound server's error when it cannot.
    tl::expected<void, PulseError> open();
    // Main thread. Opens the capture unless it runs; a failure is logged and leaves the channel
    // silent.
    void start() override;
    void stop() override;
    // Main thread. Records the source of that name again after it came back.
    tl::expected<void, PulseError> replaceInput(const AudioInputSource& source);
    bool isRunning() const { return stream_->isRunning(); }
    // Called once on the capture thread when a running capture ends under the channel.
    void setCaptureEndedHandler(std::function<void()> handler);

  private:
    std::unique_ptr<AudioCaptureStream> stream_;
    // Closed from each start until the feeds are sized for what the server granted: what the
    // stream delivers meanwhile is dropped.
    std::atomic<bool> delivering_{false};
};

}  // namespace qm
