/*
 * Plays rendered audio on one device through a libpulse stream that pulls its data. `start` ends
 * any earlier stream, connects if needed, and returns once the new stream is ready or has failed.
 * From then on the loop thread calls `onWrite`, which has the render callback fill the server's
 * buffer directly, and `onState`, which wakes the waiting `start` and reports a later loss. `stop`
 * releases the stream but keeps the connection for the next start.
 */
#include "platform/audio/PulsePlaybackStream.h"

#include <cstring>

namespace qm {

namespace {
constexpr pa_sample_spec programFormat{PA_SAMPLE_FLOAT32LE, 48000, 2};
// One frame is two 4-byte floats, 8 bytes, and has to match the channel count and sample type
// above.
constexpr std::size_t frameBytes = 2 * sizeof(float);
}  // namespace

PulsePlaybackStream::PulsePlaybackStream(std::string server, std::string streamName)
    : server_(std::move(server)), streamName_(std::move(streamName)) {}

PulsePlaybackStream::~PulsePlaybackStream() { stop(); }

tl::expected<void, PulseError> PulsePlaybackStream::start(const std::string& deviceUid,
                                                          RenderCallback render) {
    // Must come before `render_` is replaced below, because the loop thread reads `render_` as
    // long as a stream runs.
    stop();
    if (auto connected = PulseConnection::ensureConnected(connection_, server_); !connected) {
        return tl::unexpected(connected.error());
    }
    render_ = std::move(render);

    PulseConnection::Lock lock(*connection_);
    stream_ = pa_stream_new(connection_->context(), streamName_.c_str(), &programFormat, nullptr);
    if (stream_ == nullptr) {
        return tl::unexpected(
            PulseError{PulseError::Code::streamFailed, connection_->lastErrorText()});
    }
    // Until the stream has been ready, `failure_` stays silent, so a failed start is reported only
    // through the return value.
    failure_.rearm();
    pa_stream_set_state_callback(stream_, &PulsePlaybackStream::onState, this);
    pa_stream_set_write_callback(stream_, &PulsePlaybackStream::onWrite, this);
    // Without explicit attributes the server asks for one huge request and then none for seconds.
    pa_buffer_attr attributes{};
    // The value -1 leaves the choice to the server.
    attributes.maxlength = static_cast<uint32_t>(-1);
    // 1440 frames of 8 bytes are 11520 bytes, or 30 ms. The minimum request below is a third of
    // that, 480 frames or 3840 bytes, so data is asked for in steps of about 10 ms.
    attributes.tlength = targetLatencyFrames * frameBytes;
    // Start at once: the default prebuffer (the whole target) may exceed what the server asks
    // for, and the stream would then never start.
    attributes.prebuf = 0;
    attributes.minreq = targetLatencyFrames / 3 * frameBytes;
    attributes.fragsize = static_cast<uint32_t>(-1);
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_playback(stream_, deviceUid.c_str(), &attributes, flags, nullptr,
                                   nullptr) < 0) {
        // The text is read before the stream is released, since further libpulse calls can replace
        // the context's last error.
        const std::string detail = connection_->lastErrorText();
        releaseStream();
        return tl::unexpected(PulseError{PulseError::Code::noSuchDevice, detail});
    }
    if (!connection_->waitForStreamReady(stream_)) {
        const PulseError error{PulseError::Code::noSuchDevice, connection_->lastErrorText()};
        releaseStream();
        return tl::unexpected(error);
    }
    return {};
}

void PulsePlaybackStream::stop() {
    if (!connection_ || stream_ == nullptr) return;
    PulseConnection::Lock lock(*connection_);
    releaseStream();
}

void PulsePlaybackStream::releaseStream() {
    // The callbacks go first, so that the disconnect below does not reach `onState` and look like
    // a lost device. A stream that already failed or ended is not disconnected again, only
    // unreferenced.
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
}

void PulsePlaybackStream::setFailureHandler(std::function<void()> handler) {
    failure_.setHandler(std::move(handler));
}

void PulsePlaybackStream::onWrite(pa_stream* stream, size_t bytes, void* self) {
    auto* playback = static_cast<PulsePlaybackStream*>(self);
    while (bytes >= frameBytes) {
        void* data = nullptr;
        // `chunk` goes in as the wanted size and comes back as the size granted, which may be
        // smaller, hence the loop.
        size_t chunk = bytes;
        if (pa_stream_begin_write(stream, &data, &chunk) < 0 || data == nullptr) return;
        // Only whole frames are rendered: a grant of 4100 bytes becomes 4096, or 512 frames.
        chunk -= chunk % frameBytes;
        if (chunk == 0) {
            // A begun write has to be either written or cancelled.
            pa_stream_cancel_write(stream);
            return;
        }
        playback->render_(static_cast<float*>(data),
                          static_cast<std::uint32_t>(chunk / frameBytes));
        pa_stream_write(stream, data, chunk, nullptr, 0, PA_SEEK_RELATIVE);
        bytes -= chunk;
    }
}

void PulsePlaybackStream::onState(pa_stream* stream, void* self) {
    auto* playback = static_cast<PulsePlaybackStream*>(self);
    playback->connection_->signal();
    // The failure handler runs here on the loop thread, where the loop's lock must not be taken,
    // so it cannot call `start` or `stop` directly.
    playback->failure_.follow(pa_stream_get_state(stream));
}

}  // namespace qm
