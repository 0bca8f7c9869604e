#pragma once

#include <pulse/pulseaudio.h>

#include <functional>
#include <mutex>

namespace qm {

// Tells a stream's owner, once, that a stream which reached READY has ended under it (its device
// or the sound server went away). The handler may be set from any thread; the state is followed
// on the stream's loop thread.
class PulseStreamFailure {
  public:
    void setHandler(std::function<void()> handler) {
        std::lock_guard guard(lock_);
        handler_ = std::move(handler);
    }
    // Loop thread (or with the loop locked): before a new stream connects.
    void rearm() { armed_ = false; }
    // Loop thread: from the stream's state callback.
    void follow(pa_stream_state_t state) {
        if (state == PA_STREAM_READY) armed_ = true;
        if (PA_STREAM_IS_GOOD(state) || !armed_) return;
        armed_ = false;
        std::function<void()> handler;
        {
            std::lock_guard guard(lock_);
            handler = handler_;
        }
        if (handler) handler();
    }

  private:
    std::mutex lock_;
    std::function<void()> handler_;  // guarded by lock_
    bool armed_ = false;             // loop thread
};

}  // namespace qm
