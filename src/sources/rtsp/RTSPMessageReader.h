#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "sources/rtsp/RTSPResponse.h"

namespace qm {

// A frame interleaved on the RTSP connection: "$", channel, 16-bit length, payload.
struct RTSPInterleavedFrame {
    std::uint8_t channel = 0;
    std::vector<std::uint8_t> payload;
};

// Splits the bytes of one connection into text messages and interleaved frames. The camera is
// an outside peer, so the buffer is bounded: a text head that grows past `kMaxHeadBytes`
// without a blank line or a "$" to resync on, or a Content-Length that is negative or past
// `kMaxBodyBytes`, breaks the stream (the caller reconnects). Used on one thread.
class RTSPMessageReader {
  public:
    static constexpr std::size_t kMaxHeadBytes = 64 * 1024;
    static constexpr std::size_t kMaxBodyBytes = 1024 * 1024;
    // Unframed text beyond this is dropped up to the next "$".
    static constexpr std::size_t kResyncBytes = 2048;

    struct NeedMore {};
    struct Broken {};
    using Message = std::variant<NeedMore, Broken, RTSPInterleavedFrame, RTSPResponse>;

    void append(std::span<const std::uint8_t> bytes);
    // The next complete message; NeedMore when the buffer holds none yet, Broken (for good,
    // until `reset`) when the peer broke a bound.
    Message next();
    void reset();

    std::size_t bufferedBytes() const { return buffer_.size() - start_; }

  private:
    std::span<const std::uint8_t> pending() const;
    void consume(std::size_t count);
    Message nextFrame();
    // nullopt when bytes were skipped and reading goes on.
    std::optional<Message> nextText();

    std::vector<std::uint8_t> buffer_;
    std::size_t start_ = 0;  // bytes before this are consumed
    bool broken_ = false;
};

}  // namespace qm
