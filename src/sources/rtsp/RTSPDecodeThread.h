#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "base/PixelBuffer.h"
#include "base/SerialQueue.h"
#include "sources/rtsp/H264DecodeSession.h"

namespace qm {

// Decodes access units on "Quillmarrow.RTSP.decode", so the protocol queue goes on reading,
// and hands each picture to `onFrame` there. At most `kMaxWaiting` units wait; beyond that,
// units are discarded until one that holds an IDR slice, since the pictures in between could
// not be decoded anyway. `close` makes sure no picture is delivered once it returns.
class RTSPDecodeThread {
  public:
    static constexpr int kMaxWaiting = 8;
    using FrameHandler = std::function<void(PixelBufferRef)>;

    explicit RTSPDecodeThread(FrameHandler onFrame) : onFrame_(std::move(onFrame)) {}
    ~RTSPDecodeThread() { close(); }

    // From the protocol queue (one thread). Returns false when the unit was discarded.
    bool submit(std::shared_ptr<H264DecodeSession> session, std::vector<std::uint8_t> sample,
                bool holdsIdr);
    // From any thread, the decode thread included.
    void close();
    // Units submitted and not yet decoded.
    int waiting() const { return waiting_; }

  private:
    const FrameHandler onFrame_;
    std::atomic<bool> open_{true};
    std::atomic<int> waiting_{0};
    bool awaitingIdr_ = false;                      // protocol queue only
    SerialQueue queue_{"Quillmarrow.RTSP.decode"};  // last: drained before the rest goes
};

}  // namespace qm
