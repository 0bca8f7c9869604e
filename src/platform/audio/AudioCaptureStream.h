#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <tl/expected.hpp>

#include "platform/audio/PulseError.h"

namespace qm {

// What a capture stream records: a capture source by its uid, or what one playing stream (sink
// input) plays, without anything else on its device.
struct CaptureTarget {
    enum class Kind { source, playingStream };
    Kind kind = Kind::source;
    std::string sourceUid;
    std::uint32_t playingStreamIndex = 0;

    static CaptureTarget source(std::string uid) { return {Kind::source, std::move(uid), 0}; }
    static CaptureTarget playingStream(std::uint32_t index) {
        return {Kind::playingStream, {}, index};
    }
};

// A record stream. Captured audio arrives on the stream's own thread as interleaved float32 in
// a source's native rate and channel count (48 kHz stereo for a playing stream), with the
// presentation time of its first frame in seconds (the start time plus the frames delivered so
// far).
class AudioCaptureStream {
  public:
    // Interleaved float32 samples: byteCount / (4 × channelCount) frames.
    using CaptureCallback =
        std::function<void(double sampleRate, int channelCount, const void* bytes,
                           std::size_t byteCount, double presentationTime)>;

    virtual ~AudioCaptureStream() = default;
    virtual tl::expected<void, PulseError> start(const CaptureTarget& target,
                                                 CaptureCallback deliver) = 0;
    // After it returns the callback is never called again.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Once started: the most audio the server hands over at once, in seconds. A source with a
    // fixed latency (network, virtual and some hardware sources) hands over that much at a
    // time, however little the stream asked for.
    virtual double fragmentSeconds() const = 0;
    // Called once, on the stream's thread, when a running stream ends under it (its source or
    // the sound server went away). `start` opens it again.
    virtual void setFailureHandler(std::function<void()> handler) = 0;
};

}  // namespace qm
