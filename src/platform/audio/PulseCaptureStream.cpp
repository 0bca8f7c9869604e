/*
 * Records from a source, or from the monitor of the sink one stream plays on, and delivers float32
 * blocks with their times. Starting resolves the target to a source name and format, connects the
 * stream and waits until it is ready; from then on the loop thread drains each readable fragment
 * into the callback. The loop lock guards the state both threads touch. Start, stop and the
 * running check take that lock, so they must not be called from the loop thread, where the
 * callbacks run.
 */
#include "platform/audio/PulseCaptureStream.h"

namespace qm {

namespace {

// Filled in by the query callbacks on the loop thread while `resolve` waits, and lives on that
// function's stack.
struct SourceLookup {
    std::string name;
    pa_sample_spec sampleSpec{};
    std::uint32_t sink = PA_INVALID_INDEX;
    bool found = false;
};

void onSource(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    auto* lookup = static_cast<SourceLookup*>(userdata);
    // The server's answer ends with a call that has a nonzero `eol` and no entry, negative on an
    // error. An unknown name therefore leaves `found` false.
    if (eol != 0 || info == nullptr) return;
    lookup->found = true;
    lookup->sampleSpec = info->sample_spec;
}

void onSinkInput(pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
    auto* lookup = static_cast<SourceLookup*>(userdata);
    if (eol != 0 || info == nullptr) return;
    lookup->found = true;
    lookup->sampleSpec = info->sample_spec;
    lookup->sink = info->sink;
}

void onSink(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
    auto* lookup = static_cast<SourceLookup*>(userdata);
    if (eol != 0 || info == nullptr || info->monitor_source_name == nullptr) return;
    lookup->name = info->monitor_source_name;
}

}  // namespace

PulseCaptureStream::PulseCaptureStream(std::string server, const HostClock& clock)
    : server_(std::move(server)), clock_(clock) {}

PulseCaptureStream::~PulseCaptureStream() { stop(); }

// A source takes one query. A playing stream takes two, from the sink input to its sink and from
// there to the sink's monitor source. A query that fails or finds nothing is reported as a missing
// device, whatever the cause.
tl::expected<PulseCaptureStream::Native, PulseError> PulseCaptureStream::resolve(
    const CaptureTarget& target) {
    SourceLookup lookup;
    pa_context* context = connection_->context();
    const PulseError missing{PulseError::Code::noSuchDevice, {}};
    if (target.kind == CaptureTarget::Kind::source) {
        auto done = connection_->finish(pa_context_get_source_info_by_name(
            context, target.sourceUid.c_str(), onSource, &lookup));
        if (!done || !lookup.found) return tl::unexpected(missing);
        lookup.name = target.sourceUid;
    } else {
        auto done = connection_->finish(pa_context_get_sink_input_info(
            context, target.playingStreamIndex, onSinkInput, &lookup));
        if (!done || !lookup.found) return tl::unexpected(missing);
        done = connection_->finish(
            pa_context_get_sink_info_by_index(context, lookup.sink, onSink, &lookup));
        if (!done || lookup.name.empty()) return tl::unexpected(missing);
        // The fixed format replaces the playing stream's own, so the server converts: a 44.1 kHz
        // mono stream still arrives as 48 kHz stereo.
        lookup.sampleSpec = {PA_SAMPLE_FLOAT32LE, 48000, 2};
    }
    // Only the rate and channel count carry over; a 16-bit source is still asked for float32,
    // which the callback's format requires.
    pa_sample_spec sampleSpec{PA_SAMPLE_FLOAT32LE, lookup.sampleSpec.rate,
                              lookup.sampleSpec.channels};
    if (!pa_sample_spec_valid(&sampleSpec)) sampleSpec = {PA_SAMPLE_FLOAT32LE, 48000, 2};
    return Native{lookup.name, sampleSpec};
}

tl::expected<void, PulseError> PulseCaptureStream::start(const CaptureTarget& target,
                                                         CaptureCallback deliver) {
    // The old stream goes first, because the next step may destroy the connection it belongs to.
    stop();
    if (auto connected = PulseConnection::ensureConnected(connection_, server_); !connected) {
        return tl::unexpected(connected.error());
    }
    // Held until the function returns, except inside the waits, which give it up so that the loop
    // thread can run the callbacks.
    PulseConnection::Lock lock(*connection_);
    auto native = resolve(target);
    if (!native) return tl::unexpected(native.error());
    sampleSpec_ = native->sampleSpec;
    deliver_ = std::move(deliver);
    framesDelivered_ = 0;
    // Taken before the stream connects, so presentation times count from this moment and not from
    // the first captured sample.
    startTime_ = clock_.now();

    stream_ = pa_stream_new(connection_->context(), "Capture", &sampleSpec_, nullptr);
    if (stream_ == nullptr) {
        return tl::unexpected(
            PulseError{PulseError::Code::streamFailed, connection_->lastErrorText()});
    }
    // Must come before connecting. Without it the monitor source would deliver everything played
    // on the sink.
    if (target.kind == CaptureTarget::Kind::playingStream) {
        pa_stream_set_monitor_stream(stream_, target.playingStreamIndex);
    }
    failure_.rearm();
    pa_stream_set_state_callback(stream_, &PulseCaptureStream::onState, this);
    pa_stream_set_read_callback(stream_, &PulseCaptureStream::onRead, this);
    pa_buffer_attr attributes{};
    // The maximum value leaves the buffer's upper limit to the server. The fragment asks for 10
    // ms: at 48 kHz stereo that is 480 frames of 8 bytes, or 3840 bytes.
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(10000, &sampleSpec_));
    // The first flag lets the server set the source's latency from the fragment size; the second
    // keeps the stream from being moved to another source.
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream_, native->sourceName.c_str(), &attributes, flags) < 0) {
        // The error text is copied before the release, since disconnecting can change the
        // context's last error.
        const PulseError error{PulseError::Code::streamFailed, connection_->lastErrorText()};
        releaseStream();
        return tl::unexpected(error);
    }
    if (!connection_->waitForStreamReady(stream_)) {
        const PulseError error{PulseError::Code::streamFailed, connection_->lastErrorText()};
        releaseStream();
        return tl::unexpected(error);
    }
    // With the latency adjusted, the fragment is the latency the source can give.
    const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream_);
    // A granted 3840 bytes at 8 bytes a frame and 48 kHz gives 480 / 48000 = 0.01 s.
    fragmentSeconds_ =
        granted == nullptr
            ? 0
            : double(granted->fragsize) / double(pa_frame_size(&sampleSpec_)) / sampleSpec_.rate;
    return {};
}

// Callbacks run with the loop lock held, so once the lock is taken none is in progress, and after
// the release none can begin. Calling it again does nothing.
void PulseCaptureStream::stop() {
    if (!connection_ || stream_ == nullptr) return;
    PulseConnection::Lock lock(*connection_);
    releaseStream();
}

bool PulseCaptureStream::isRunning() const {
    if (!connection_) return false;
    PulseConnection::Lock lock(*connection_);
    return stream_ != nullptr && pa_stream_get_state(stream_) == PA_STREAM_READY;
}

void PulseCaptureStream::setFailureHandler(std::function<void()> handler) {
    failure_.setHandler(std::move(handler));
}

void PulseCaptureStream::onState(pa_stream* stream, void* self) {
    auto* capture = static_cast<PulseCaptureStream*>(self);
    // Wakes the wait in `start`, which checks the stream's state again.
    capture->connection_->signal();
    capture->failure_.follow(pa_stream_get_state(stream));
}

// Needs the loop locked and a stream present. The callbacks are cleared first, so that a
// deliberate disconnect does not reach `onState` and count as a failure. A stream that never
// connected or has already failed is only unreferenced.
void PulseCaptureStream::releaseStream() {
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
}

void PulseCaptureStream::onRead(pa_stream* stream, size_t, void* self) {
    auto* capture = static_cast<PulseCaptureStream*>(self);
    const std::size_t frameBytes = sizeof(float) * capture->sampleSpec_.channels;
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0) {
        // Zero bytes means the buffer is empty, and then there is nothing to drop. A hole has a
        // size but no data and must still be dropped below, or the loop would meet it again.
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
        const std::uint64_t frames = bytes / frameBytes;
        // A hole (no data) is a stretch the server lost: it moves the timeline on.
        if (data != nullptr && frames > 0) {
            const double time =
                capture->startTime_ + double(capture->framesDelivered_) / capture->sampleSpec_.rate;
            capture->deliver_(capture->sampleSpec_.rate, capture->sampleSpec_.channels, data,
                              frames * frameBytes, time);
        }
        // At 48 kHz, a lost stretch of 480 frames makes the next block's time 10 ms later,
        // although nothing was delivered for it.
        capture->framesDelivered_ += frames;
        // The data pointer is valid only until this call, so the callback has to be finished with
        // the bytes by then.
        pa_stream_drop(stream);
    }
}

}  // namespace qm
