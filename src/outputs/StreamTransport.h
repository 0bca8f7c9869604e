#pragma once

#include <cstdint>
#include <string>
#include <tl/expected.hpp>

#include "base/PcmBuffer.h"
#include "base/PixelBuffer.h"

namespace qm {

// How canvas frames of another shape are fitted into the encoded picture.
enum class StreamScaling { letterbox, trim };

struct StreamVideoSettings {
    int width = 1920;
    int height = 1080;
    std::int64_t bitrate = 6'000'000;  // bits per second
    std::int64_t fps = 30;
    double keyFrameIntervalSeconds = 2;
    StreamScaling scaling = StreamScaling::trim;
    bool operator==(const StreamVideoSettings&) const = default;
};

struct StreamAudioSettings {
    std::int64_t bitrate = 160'000;  // bits per second, AAC, the input's own rate
    bool operator==(const StreamAudioSettings&) const = default;
};

// One program audio block and its host time in seconds.
struct AudioChunk {
    PcmBufferRef buffer;
    double when = 0;
};

// Why a connect and publish failed, as the transport tells from its errors (never from the
// words of their text).
struct StreamFailure {
    enum class Kind { badName, requestTimedOut, unsupportedCommand, connectionRefused, other };
    Kind kind = Kind::other;
    std::string description;  // what happened, for the log; never the stream name
};

// The RTMP(S) client a publishing session drives: one connection and publishing stream, used
// for every attempt of the session. Blocking calls are bounded in time, and `interrupt` (from
// any thread) makes a running or later call return at once.
class StreamTransport {
  public:
    virtual ~StreamTransport() = default;

    virtual tl::expected<void, std::string> setVideoSettings(const StreamVideoSettings& s) = 0;
    virtual tl::expected<void, std::string> setAudioSettings(const StreamAudioSettings& s) = 0;
    // Connects to `url` and publishes live under `streamName`; returns once publishing started.
    virtual tl::expected<void, StreamFailure> connectAndPublish(const std::string& url,
                                                                const std::string& streamName) = 0;
    // False once the transport is down (a failed write, a closed connection).
    virtual bool isConnected() const = 0;
    // Encode and send; called from the session's one pump thread, ignored when not publishing.
    virtual void appendVideo(const Frame& frame) = 0;
    virtual void appendAudio(const AudioChunk& chunk) = 0;
    // Bytes sent so far (all attempts) and the frames per second being sent; any thread.
    virtual std::int64_t byteCount() const = 0;
    virtual std::int64_t currentFPS() const = 0;
    // Encoded pictures this stream lost because it fell behind (all attempts); any thread.
    virtual std::int64_t droppedVideoFrames() const = 0;
    // Ends publishing and the connection; failures are ignored.
    virtual void close() = 0;
    virtual void interrupt() = 0;
};

}  // namespace qm
