/*
 * Owns a PulseAudio context and the thread that runs its loop, and turns the library's
 * asynchronous calls into blocking ones with a deadline. Callers take the loop lock, start a
 * request and wait; the wait gives up the lock, a callback on the loop thread signals, and the
 * waiter tests its condition again. Connecting, operations and stream start-up all go through the
 * same timed wait. The waits must run on a thread other than the loop's.
 */
#include "platform/audio/PulseConnection.h"

namespace qm {

namespace {

void signalLoop(pa_context*, void* userdata) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
}

// Settled means ready or beyond hope (failed or terminated); the states between connecting and
// ready keep the caller waiting.
bool contextSettled(pa_context* context) {
    const pa_context_state_t state = pa_context_get_state(context);
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
}

}  // namespace

// Keeps the loop pointer itself, so the lock can still be released after the owning pointer to the
// connection has been moved.
PulseConnection::Lock::Lock(const PulseConnection& connection) : mainloop_(connection.mainloop_) {
    pa_threaded_mainloop_lock(mainloop_);
}

PulseConnection::Lock::~Lock() { pa_threaded_mainloop_unlock(mainloop_); }

tl::expected<std::unique_ptr<PulseConnection>, PulseError> PulseConnection::connect(
    const std::string& clientName, const std::string& server, Milliseconds timeout) {
    // Owned from the start, so an early return cleans up through the destructor, which copes with
    // a missing loop or context.
    std::unique_ptr<PulseConnection> connection(new PulseConnection());
    connection->server_ = server;
    connection->mainloop_ = pa_threaded_mainloop_new();
    if (connection->mainloop_ == nullptr) {
        return tl::unexpected(PulseError{PulseError::Code::connectionFailed, "no main loop"});
    }
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(connection->mainloop_);
    connection->context_ = pa_context_new(api, clientName.c_str());
    if (connection->context_ == nullptr) {
        return tl::unexpected(PulseError{PulseError::Code::connectionFailed, "no context"});
    }
    // Set before the loop thread runs and the context connects, so no state change goes by without
    // a signal.
    pa_context_set_state_callback(connection->context_, signalLoop, connection->mainloop_);
    if (pa_threaded_mainloop_start(connection->mainloop_) < 0) {
        return tl::unexpected(PulseError{PulseError::Code::connectionFailed, "no loop thread"});
    }

    // Declared after `connection`, so an early return unlocks before the destructor stops the
    // loop. Stopping joins the loop thread, which could not finish while the lock was held here.
    Lock lock(*connection);
    // A null name lets the library choose the default server, and the flag keeps it from launching
    // one when none is running.
    if (pa_context_connect(connection->context_, server.empty() ? nullptr : server.c_str(),
                           PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return tl::unexpected(
            PulseError{PulseError::Code::connectionFailed, connection->lastErrorText()});
    }
    pa_context* context = connection->context_;
    if (!connection->waitUntil([context] { return contextSettled(context); }, timeout)) {
        return tl::unexpected(PulseError{PulseError::Code::timedOut, {}});
    }
    // The wait also ends when the context fails, so success needs this second check.
    if (pa_context_get_state(context) != PA_CONTEXT_READY) {
        return tl::unexpected(
            PulseError{PulseError::Code::connectionFailed, connection->lastErrorText()});
    }
    return connection;
}

// Callbacks are removed and the context disconnected under the lock, but the loop is stopped
// without it because stopping waits for the thread. After that no other thread uses the context,
// so the last two steps need no lock.
PulseConnection::~PulseConnection() {
    if (mainloop_ == nullptr) return;
    if (context_ != nullptr) {
        {
            Lock lock(*this);
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_set_subscribe_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
        }
    }
    pa_threaded_mainloop_stop(mainloop_);
    if (context_ != nullptr) pa_context_unref(context_);
    pa_threaded_mainloop_free(mainloop_);
}

bool PulseConnection::isConnected() const {
    Lock lock(*this);
    return pa_context_get_state(context_) == PA_CONTEXT_READY;
}

// Reads the context's most recent error, so call it before another request replaces that error.
// The context must exist.
std::string PulseConnection::lastErrorText() const {
    return pa_strerror(pa_context_errno(context_));
}

// Call with the loop locked. `done` runs on the calling thread under that lock. Returns false only
// when the deadline passes with the condition still unmet.
bool PulseConnection::waitUntil(const std::function<bool()>& done, Milliseconds timeout) const {
    if (done()) return true;
    // A timer on the loop signals the waiter at the deadline, since the loop's wait has none.
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop_);
    timeval deadline{};
    // Milliseconds become microseconds: a timeout of 2000 gives 2,000,000.
    pa_timeval_add(pa_gettimeofday(&deadline), static_cast<pa_usec_t>(timeout.count()) * 1000);
    bool expired = false;
    struct TimerState {
        pa_threaded_mainloop* mainloop;
        bool* expired;
    } state{mainloop_, &expired};
    pa_time_event* timer = api->time_new(
        api, &deadline,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* userdata) {
            auto* timerState = static_cast<TimerState*>(userdata);
            *timerState->expired = true;
            pa_threaded_mainloop_signal(timerState->mainloop, 0);
        },
        &state);
    bool finished = done();
    // Any signal on the loop ends a wait, including one meant for something else, so the condition
    // is tested each time. If it is met on the same wake as the deadline, the result is still
    // true.
    while (!finished && !expired) {
        pa_threaded_mainloop_wait(mainloop_);
        finished = done();
    }
    // The timer points at locals of this function, so it must be freed before they go out of
    // scope.
    api->time_free(timer);
    return finished;
}

// Takes over the caller's reference to the operation and releases it on every path. Success means
// only that the operation ended; whether the server found anything is for the caller's own
// callback to record.
tl::expected<void, PulseError> PulseConnection::finish(pa_operation* operation,
                                                       Milliseconds timeout) const {
    if (operation == nullptr) {
        return tl::unexpected(PulseError{PulseError::Code::operationFailed, lastErrorText()});
    }
    pa_operation_set_state_callback(
        operation,
        [](pa_operation*, void* userdata) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
        },
        mainloop_);
    const bool done = waitUntil(
        [operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, timeout);
    // Read before the cancel below, so a cancellation from elsewhere is not confused with the
    // timeout's own.
    const bool cancelled = pa_operation_get_state(operation) == PA_OPERATION_CANCELLED;
    // Once cancelled, the operation no longer calls the caller's callback, whose userdata may be a
    // local that is about to disappear.
    if (!done) pa_operation_cancel(operation);
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    pa_operation_unref(operation);
    if (!done) return tl::unexpected(PulseError{PulseError::Code::timedOut, {}});
    if (cancelled) {
        return tl::unexpected(PulseError{PulseError::Code::operationFailed, lastErrorText()});
    }
    return {};
}

// The stream's own state callback must signal the loop, as nothing here installs one. The result
// comes from the final state, so a failed stream and a timeout both give false.
bool PulseConnection::waitForStreamReady(pa_stream* stream, Milliseconds timeout) const {
    waitUntil(
        [stream] {
            const pa_stream_state_t state = pa_stream_get_state(stream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        },
        timeout);
    return pa_stream_get_state(stream) == PA_STREAM_READY;
}

tl::expected<void, PulseError> PulseConnection::ensureConnected(
    std::unique_ptr<PulseConnection>& connection, const std::string& server) {
    // Call without the loop lock, and release any stream on the old connection first. A connection
    // that is no longer ready is destroyed before the new attempt, so after a failure the pointer
    // is null.
    if (connection && connection->isConnected()) return {};
    connection.reset();
    auto connected = connect("Quillmarrow", server);
    if (!connected) return tl::unexpected(connected.error());
    connection = std::move(*connected);
    return {};
}

}  // namespace qm
