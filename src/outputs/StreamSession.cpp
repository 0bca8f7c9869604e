/*
 * Runs one destination's stream from the first connection through reconnects to the end. start()
 * launches the pump thread and hands the first attempt to the runner; success leads to a repeated
 * live check, failure or a lost connection to a retry after a growing wait. Pictures and sound
 * enter through the push methods, cross the feeds and reach the transport on the pump thread.
 * cancelled_ ends the session for good and is tested again at each step, while isPublishing_ opens
 * and closes the intake. A shared_ptr must own the session before start() or stop().
 */
#include "outputs/StreamSession.h"

#include <algorithm>
#include <utility>

#include "base/Log.h"
#include "outputs/StreamKeyFilter.h"

namespace qm {

namespace {

constexpr std::string_view kInvalidQuality = "Invalid quality";

// At most the first `count` code points of UTF-8 text, ending between words: a cut that would
// fall inside a word ends before it instead, unless that word alone is longer than the limit.
std::string_view firstCharacters(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    // Bytes of the form 10xxxxxx continue a character, so a two-byte "é" counts once and is never
    // split.
    for (std::size_t seen = 0; at < text.size() && seen < count; ++seen) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    if (at == text.size() || text[at] == ' ') return text.substr(0, at);
    // For "hello world" and a count of 7 the cut falls inside "world"; the last space is at 5, the
    // last non-space before it at 4, and "hello" remains.
    const auto space = text.substr(0, at).find_last_of(' ');
    if (space == std::string_view::npos) return text.substr(0, at);
    // If only spaces precede the cut, npos + 1 wraps to 0 and the result is empty.
    return text.substr(0, text.find_last_not_of(' ', space) + 1);
}

std::pair<int, int> encodedSize(StreamResolution resolution, StreamCanvas canvas, int width,
                                int height) {
    const bool vertical = canvas == StreamCanvas::vertical;
    switch (resolution) {
        case StreamResolution::p1080:
            return vertical ? std::pair{1080, 1920} : std::pair{1920, 1080};
        case StreamResolution::p720:
            return vertical ? std::pair{720, 1280} : std::pair{1280, 720};
        case StreamResolution::source:
            break;
    }
    return {width, height};
}

}  // namespace

StreamSession::StreamSession(StreamDestination destination, std::string key, int width, int height,
                             StateCallback onState, std::unique_ptr<StreamTransport> transport,
                             MainQueue& timers, TaskRunner runner)
    : destination_(std::move(destination)),
      key_(std::move(key)),
      onState_(std::move(onState)),
      canvas_(destination_.effectiveCanvas()),
      transport_(std::move(transport)),
      timers_(timers),
      runner_(std::move(runner)) {
    std::tie(videoWidth_, videoHeight_) =
        encodedSize(destination_.quality.resolution, canvas_, width, height);
    // At 30 fps this gives 0.0333 - 0.002 = 0.0313 s; the slack lets a slightly early frame
    // through. The test avoids dividing by zero, and start() refuses such a quality.
    if (destination_.quality.fps > 0) {
        minFrameInterval_ = 1.0 / static_cast<double>(destination_.quality.fps) - 0.002;
    }
}

StreamSession::~StreamSession() {
    cancelled_ = true;
    // The pump may be inside the transport or asleep in next(). Both are told to end before the
    // join, which would otherwise wait on a sleeping pump forever.
    transport_->interrupt();
    feeds_.finish();
    std::lock_guard guard(pumpLock_);
    if (pumpThread_.joinable()) pumpThread_.join();
}

void StreamSession::start() {
    if (isCancelled()) return;
    auto self = shared_from_this();
    // The source resolution takes the given width and height unchanged, so the size needs a check
    // too.
    if (!destination_.quality.isValid() || videoWidth_ <= 0 || videoHeight_ <= 0) {
        runner_([self] { self->report(StreamState::error(std::string(kInvalidQuality))); });
        return;
    }
    {
        std::lock_guard guard(pumpLock_);
        // Assigning over a running thread would terminate the program, hence the test. The thread
        // gets a plain `this`: with a shared_ptr it could become the last owner, and the
        // destructor would join its own thread.
        if (!pumpThread_.joinable()) pumpThread_ = std::thread([this] { pump(); });
    }
    runner_([self] { self->connectAndPublish(0); });
}

void StreamSession::stop() {
    isPublishing_ = false;
    // exchange() returns the earlier value, so of several calls only the first shuts down.
    if (cancelled_.exchange(true)) return;
    transport_->interrupt();
    feeds_.finish();
    auto self = shared_from_this();
    runner_([self] { self->transport_->close(); });
}

void StreamSession::report(const StreamState& state) {
    // A result that arrives after the stop is dropped, so it does not replace the state set by
    // whoever stopped the stream.
    if (isCancelled()) return;
    onState_(destination_.id, state);
}

std::string StreamSession::urlForAttempt(int attempt) const {
    // Attempts alternate on YouTube: 0, 2 and 4 use the configured server, 1, 3 and 5 the backup.
    if (attempt % 2 == 1 && destination_.platform == StreamPlatform::youtube) {
        return std::string(kYouTubeBackupURL);
    }
    return destination_.serverURL;
}

std::string StreamSession::streamName() const {
    if (destination_.platform == StreamPlatform::twitch &&
        destination_.bandwidthTest.value_or(false)) {
        // The suffix is added to the sent name only; key_ stays bare, as withoutStreamKey() needs
        // it.
        return key_ + std::string(kBandwidthTestSuffix);
    }
    return key_;
}

tl::expected<void, std::string> StreamSession::applyEncoderSettings() {
    StreamVideoSettings video;
    video.width = videoWidth_;
    video.height = videoHeight_;
    // The quality counts kilobits and the encoder settings bits: 6000 becomes 6000000.
    video.bitrate = destination_.quality.videoBitrateKbps * 1000;
    video.fps = destination_.quality.fps;
    video.keyFrameIntervalSeconds = 2;
    video.scaling =
        prefersVertical(destination_.platform) ? StreamScaling::letterbox : StreamScaling::trim;
    if (auto applied = transport_->setVideoSettings(video); !applied) return applied;
    return transport_->setAudioSettings({destination_.quality.audioBitrateKbps * 1000});
}

void StreamSession::connectAndPublish(int attempt) {
    if (isCancelled()) return;
    if (auto applied = applyEncoderSettings(); !applied) {
        handleFailure(attempt, {StreamFailure::Kind::other, applied.error()});
        return;
    }
    auto published = transport_->connectAndPublish(urlForAttempt(attempt), streamName());
    if (!published) {
        handleFailure(attempt, published.error());
        return;
    }
    goLive();
}

void StreamSession::goLive() {
    // stop() may have been called while the connection was being made.
    if (isCancelled()) return;
    // The intake opens only now, so no old pictures pile up while connecting.
    isPublishing_ = true;
    report(StreamState::live(std::chrono::system_clock::now()));
    scheduleLiveCheck();
}

void StreamSession::after(double seconds, std::function<void(StreamSession&)> step) {
    // The timer holds a weak pointer, so a long wait does not keep an abandoned session alive. The
    // runner's task holds a strong one and tests for cancellation again, since a stop can come
    // between the two.
    std::weak_ptr<StreamSession> weak = weak_from_this();
    timers_.postAfter(seconds, [weak, step = std::move(step)] {
        auto self = weak.lock();
        if (!self || self->isCancelled()) return;
        self->runner_([self, step] {
            if (!self->isCancelled()) step(*self);
        });
    });
}

void StreamSession::scheduleLiveCheck() {
    after(kLiveCheckInterval, [](StreamSession& s) { s.checkLive(); });
}

void StreamSession::checkLive() {
    if (isCancelled()) return;
    // A lost connection is noticed by polling, so up to one interval late. This chain of checks
    // then ends, and goLive() begins another.
    if (isPublishing_ && transport_->isConnected()) {
        scheduleLiveCheck();
        return;
    }
    isPublishing_ = false;
    report(StreamState::reconnecting(1));
    // Counting restarts at 1, so each loss after a live period has the full number of retries.
    retry(1);
}

void StreamSession::retry(int attempt) {
    transport_->close();
    // Attempts 1 to 4 wait 2, 4, 8 and 16 s; from 5 on, 32 is cut to 30. Limiting the exponent
    // keeps the shift from overflowing.
    const double wait = std::min(30.0, static_cast<double>(1 << std::min(attempt, 5)));
    after(wait, [attempt](StreamSession& s) { s.connectAndPublish(attempt); });
}

void StreamSession::handleFailure(int attempt, const StreamFailure& reported) {
    if (isCancelled()) return;
    isPublishing_ = false;
    // The log and the operator's message both use this filtered copy, not `reported`, which may
    // quote the key.
    const StreamFailure failure{reported.kind, withoutStreamKey(reported.description, key_)};
    qCInfo(lcOutputs) << "Stream" << destination_.name.c_str() << "attempt" << attempt
                      << "failed:" << failure.description.c_str();
    const bool fatal = failure.kind == StreamFailure::Kind::badName ||
                       failure.kind == StreamFailure::Kind::unsupportedCommand;
    // The first try is attempt 0, so at most kMaxRetries retries follow it. Fatal kinds stop at
    // once, because repeating the same name or URL would fail again.
    if (!fatal && attempt < kMaxRetries) {
        report(StreamState::reconnecting(attempt + 1));
        retry(attempt + 1);
        return;
    }
    std::string message = errorText(failure);
    if (attempt >= kMaxRetries) {
        message += " — gave up after " + std::to_string(attempt) + " retries";
    }
    report(StreamState::error(std::move(message)));
    transport_->close();
}

std::string StreamSession::errorText(const StreamFailure& failure) {
    switch (failure.kind) {
        case StreamFailure::Kind::badName:
            return "Stream key rejected — check the key";
        case StreamFailure::Kind::requestTimedOut:
            return "Server didn't respond — check the URL";
        case StreamFailure::Kind::unsupportedCommand:
            return "Invalid server URL";
        case StreamFailure::Kind::connectionRefused:
            return "Connection refused — check the URL/port";
        case StreamFailure::Kind::other:
            break;
    }
    // Only this kind shows the transport's own text, which can be long.
    return "Failed: " + std::string(firstCharacters(failure.description, 120));
}

void StreamSession::pushVideo(const PixelBufferRef& pixelBuffer, double time) {
    if (!isPublishing_ || !pixelBuffer) return;
    // Measured from the last accepted frame: at 30 fps, frames at 0, 16.7 and 33.3 ms yield the
    // first and third.
    if (time - lastVideoTime_ < minFrameInterval_) return;
    lastVideoTime_ = time;
    // Counts frames displaced from the feed, not those skipped above to hold the frame rate.
    if (feeds_.yieldVideo(Frame{pixelBuffer, time})) ++videoDropCount_;
}

void StreamSession::pushAudio(const AudioChunk& chunk) {
    if (!isPublishing_ || !chunk.buffer) return;
    feeds_.yieldAudio(chunk);
}

void StreamSession::pump() {
    while (auto item = feeds_.next()) {
        if (isCancelled()) return;
        // next() has released the feed's lock by now, so a slow encode does not hold up the
        // producers.
        if (auto* frame = std::get_if<Frame>(&*item)) {
            transport_->appendVideo(*frame);
        } else {
            transport_->appendAudio(std::get<AudioChunk>(*item));
        }
    }
}

}  // namespace qm
