/*
 * Passes samples to a decode queue of limited length and, once one is refused for lack of room,
 * refuses the following ones until an IDR picture arrives.
 */
#include "sources/rtsp/RTSPDecodeThread.h"

namespace qm {

bool RTSPDecodeThread::submit(std::shared_ptr<H264DecodeSession> session,
                              std::vector<std::uint8_t> sample, bool holdsIdr) {
    if (!open_) return false;
    // Later pictures may refer to the lost one, so decoding can resume only at an IDR, and only
    // when there is room for it.
    if (waiting_ >= kMaxWaiting) awaitingIdr_ = true;
    if (awaitingIdr_) {
        if (!holdsIdr || waiting_ >= kMaxWaiting) return false;
        awaitingIdr_ = false;
    }
    ++waiting_;
    queue_.async([this, session = std::move(session), sample = std::move(sample)] {
        // Checked again before decoding and before delivery, since close() may come while the
        // sample waits.
        if (open_) {
            session->decode(sample, [this](PixelBufferRef picture) {
                if (open_) onFrame_(std::move(picture));
            });
        }
        --waiting_;
    });
    return true;
}

void RTSPDecodeThread::close() {
    open_ = false;
    // Waits for a picture being delivered right now.
    queue_.sync([] {});
}

}  // namespace qm
