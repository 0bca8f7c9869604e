#pragma once

#include <atomic>
#include <memory>

#include "base/HostClock.h"
#include "platform/audio/AudioCaptureStream.h"
#include "platform/audio/PulseConnection.h"
#include "platform/audio/PulseStreamFailure.h"

namespace qm {

// A record stream on its own server connection: its thread is the channel's producer thread.
class PulseCaptureStream final : public AudioCaptureStream {
  public:
    PulseCaptureStream(std::string server, const HostClock& clock);
    ~PulseCaptureStream() override;

    tl::expected<void, PulseError> start(const CaptureTarget& target,
                                         CaptureCallback deliver) override;
    void stop() override;
    bool isRunning() const override;
    double fragmentSeconds() const override { return fragmentSeconds_; }
    void setFailureHandler(std::function<void()> handler) override;

  private:
    struct Native {
        std::string sourceName;
        pa_sample_spec sampleSpec;
    };
    // With the loop locked: the source to record and the format to ask for.
    tl::expected<Native, PulseError> resolve(const CaptureTarget& target);
    static void onRead(pa_stream* stream, size_t bytes, void* self);
    static void onState(pa_stream* stream, void* self);
    void releaseStream();

    const std::string server_;
    const HostClock& clock_;
    std::unique_ptr<PulseConnection> connection_;
    pa_stream* stream_ = nullptr;
    CaptureCallback deliver_;  // loop thread while the stream runs
    pa_sample_spec sampleSpec_{};
    double startTime_ = 0;
    std::uint64_t framesDelivered_ = 0;
    double fragmentSeconds_ = 0;  // main thread
    PulseStreamFailure failure_;
};

}  // namespace qm
