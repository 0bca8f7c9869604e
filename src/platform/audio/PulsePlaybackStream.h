#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/audio/AudioPlaybackStream.h"
#include "platform/audio/PulseConnection.h"
#include "platform/audio/PulseStreamFailure.h"

namespace qm {

// A playback stream on its own server connection, so its write callback (the mix's render
// thread) never waits behind another stream's work. The target length is about 30 ms; the stream
// never moves to another device, so a vanished device ends it and reports a failure.
class PulsePlaybackStream final : public AudioPlaybackStream {
  public:
    static constexpr std::uint32_t targetLatencyFrames = 1440;  // 30 ms at 48 kHz

    explicit PulsePlaybackStream(std::string server, std::string streamName = "Program");
    ~PulsePlaybackStream() override;

    tl::expected<void, PulseError> start(const std::string& deviceUid,
                                         RenderCallback render) override;
    void stop() override;
    void setFailureHandler(std::function<void()> handler) override;

  private:
    static void onWrite(pa_stream* stream, size_t bytes, void* self);
    static void onState(pa_stream* stream, void* self);
    // With the loop locked.
    void releaseStream();

    const std::string server_;
    const std::string streamName_;
    std::unique_ptr<PulseConnection> connection_;
    pa_stream* stream_ = nullptr;
    RenderCallback render_;  // read on the loop thread only while `stream_` runs
    PulseStreamFailure failure_;
};

}  // namespace qm
