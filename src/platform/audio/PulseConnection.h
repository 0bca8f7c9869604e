#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <tl/expected.hpp>

#include "platform/audio/PulseError.h"

namespace qm {

// A libpulse threaded main loop with a connected context. Every call into the context must be
// made with the loop locked (`Lock`), except from callbacks, which already run on the loop's
// thread. Waits are bounded so that a hung server never freezes the caller.
class PulseConnection {
  public:
    using Milliseconds = std::chrono::milliseconds;
    static constexpr Milliseconds defaultTimeout{3000};

    // `server` empty: the default server (PULSE_SERVER, the user's runtime folder). The server
    // is never spawned.
    static tl::expected<std::unique_ptr<PulseConnection>, PulseError> connect(
        const std::string& clientName, const std::string& server = {},
        Milliseconds timeout = defaultTimeout);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    pa_threaded_mainloop* mainloop() const { return mainloop_; }
    pa_context* context() const { return context_; }
    const std::string& server() const { return server_; }
    bool isConnected() const;
    // The server's error text for the context's last failure.
    std::string lastErrorText() const;

    class Lock {
      public:
        explicit Lock(const PulseConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

      private:
        pa_threaded_mainloop* mainloop_;
    };

    // With the loop locked: waits until `done` is true, re-checking whenever the loop is
    // signalled, at most `timeout`. Returns whether `done` became true.
    bool waitUntil(const std::function<bool()>& done, Milliseconds timeout = defaultTimeout) const;
    // With the loop locked: waits for an operation to finish and releases it. A null operation
    // (the call failed at once) is an error.
    tl::expected<void, PulseError> finish(pa_operation* operation,
                                          Milliseconds timeout = defaultTimeout) const;
    // With the loop locked: waits until a new stream is ready or has failed; true when ready.
    bool waitForStreamReady(pa_stream* stream, Milliseconds timeout = defaultTimeout) const;
    // Keeps `connection` when it is still connected, otherwise replaces it with a new one.
    static tl::expected<void, PulseError> ensureConnected(
        std::unique_ptr<PulseConnection>& connection, const std::string& server);

    // Wakes every waiter; callers signal from their callbacks.
    void signal() const { pa_threaded_mainloop_signal(mainloop_, 0); }

  private:
    PulseConnection() = default;

    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    std::string server_;
};

}  // namespace qm
