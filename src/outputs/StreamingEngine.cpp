/*
 * Owns the running publishing sessions and connects them to the main thread and the media threads.
 * `start` builds a session, enters it in `sessions_` and in the feed list, and then starts it; its
 * reports come back through the main queue to `handleSessionState`. The feed methods work on a
 * snapshot of the list taken under `feedLock_`, so the media threads never touch `sessions_`. A
 * one-shot timer samples the live sessions and re-arms itself while sessions exist.
 */
#include "outputs/StreamingEngine.h"

#include <algorithm>
#include <cstring>

#include "outputs/StreamDestinationStore.h"

namespace qm {

namespace {

// The tap's block is valid only during the call; the sessions keep it a little longer.
PcmBufferRef copyOf(const PcmBuffer& block) {
    auto copy = std::make_shared<PcmBuffer>(block.format(), block.frameLength());
    copy->setFrameLength(block.frameLength());
    const auto& format = block.format();
    // Interleaved audio keeps all channels in one plane, planar audio one channel in each. For 480
    // stereo frames of 4-byte samples that is 3840 bytes in one plane, or 1920 bytes in each of
    // two.
    const std::size_t samplesPerPlane =
        static_cast<std::size_t>(block.frameLength()) *
        static_cast<std::size_t>(format.interleaved ? format.channelCount : 1);
    const std::size_t bytes = samplesPerPlane * static_cast<std::size_t>(format.bytesPerSample());
    for (int plane = 0; plane < block.planeCount(); ++plane) {
        std::memcpy(copy->plane(plane), block.plane(plane), bytes);
    }
    return copy;
}

}  // namespace

StreamingEngine::StreamingEngine(Keychain& keychain, MainQueue& mainQueue,
                                 TransportFactory makeTransport, RunnerFactory makeRunner)
    : keychain_(keychain),
      mainQueue_(mainQueue),
      makeTransport_(std::move(makeTransport)),
      makeRunner_(std::move(makeRunner)),
      canvasSizeProvider_([] {
          return std::pair{1920, 1080};
      }) {}

// The feed list is emptied first, so a later snapshot finds no session to push to. The sessions
// are then stopped explicitly, because a snapshot already taken can keep one alive after the map
// is cleared.
StreamingEngine::~StreamingEngine() {
    if (healthTask_) mainQueue_.cancel(*healthTask_);
    {
        std::lock_guard guard(feedLock_);
        feedSessions_.clear();
    }
    for (auto& [id, session] : sessions_) session->stop();
    sessions_.clear();
}

void StreamingEngine::setCanvasSizeProvider(CanvasSizeProvider provider) {
    canvasSizeProvider_ = std::move(provider);
}

StreamState StreamingEngine::state(const Uuid& id) const {
    auto found = states_.find(id);
    return found == states_.end() ? StreamState::idle() : found->second;
}

// The entry stays after the session ends, which is how an error remains visible. The signal is
// emitted on every call, even when the state is unchanged.
void StreamingEngine::setState(const Uuid& id, const StreamState& state) {
    states_[id] = state;
    emit statesChanged();
}

StreamSession::TaskRunner StreamingEngine::runnerFor(const Uuid& id) {
    if (makeRunner_) return makeRunner_(id);
    auto& queue = queues_[id];
    if (!queue) queue = std::make_unique<SerialQueue>("Quillmarrow.Stream");
    // The raw pointer stays valid while the engine lives, since entries of `queues_` are not
    // erased and the map owns each queue through a pointer.
    SerialQueue* target = queue.get();
    return [target](std::function<void()> work) { target->async(std::move(work)); };
}

void StreamingEngine::start(const StreamDestination& destination) {
    // A destination that already has a session is left alone. After an error the session has been
    // removed, so the same destination can be started again.
    if (sessions_.count(destination.id)) return;
    auto key = StreamDestinationStore::loadStreamKey(keychain_, destination.id);
    if (!key || key->empty()) {
        setState(destination.id, StreamState::error(std::string(kNoStreamKey)));
        return;
    }
    // The limits are applied to a copy, so the caller's destination keeps its own values.
    StreamDestination limited = destination;
    limited.clampToPlatformLimits();
    const auto [width, height] = limited.effectiveCanvas() == StreamCanvas::vertical
                                     ? std::pair{1080, 1920}
                                     : canvasSizeProvider_();

    // Reports can come from the session's task runner, but the state and session maps belong to
    // the main thread, so each report is posted there.
    auto onState = [this, alive = lifetime_.token()](const Uuid& id, const StreamState& state) {
        mainQueue_.post(alive.guard([this, id, state] { handleSessionState(id, state); }));
    };
    auto session =
        std::make_shared<StreamSession>(limited, std::move(*key), width, height, std::move(onState),
                                        makeTransport_(), mainQueue_, runnerFor(limited.id));
    // The session must be in the map before it starts, because `handleSessionState` ignores
    // reports for an id without one. Connecting is set before the start too, so it cannot
    // overwrite a later state.
    sessions_[limited.id] = session;
    setState(limited.id, StreamState::connecting());
    {
        std::lock_guard guard(feedLock_);
        feedSessions_.push_back(session);
    }
    session->start();
    ensureHealthTask();
}

void StreamingEngine::stop(const Uuid& id) {
    auto found = sessions_.find(id);
    if (found == sessions_.end()) return;
    // The local pointer keeps the session alive after both containers drop it, so it can be
    // stopped outside the lock.
    auto session = std::move(found->second);
    sessions_.erase(found);
    {
        std::lock_guard guard(feedLock_);
        std::erase(feedSessions_, session);
    }
    session->stop();
}

void StreamingEngine::handleSessionState(const Uuid& id, const StreamState& state) {
    // A report queued before a stop can arrive after it; dropping it keeps it from overwriting the
    // state the caller has set since.
    if (!sessions_.count(id)) return;
    setState(id, state);
    // The error is stored first, and `stop` leaves it in place.
    if (state.kind == StreamState::Kind::error) stop(id);
}

// Copying the shared pointers keeps each session alive for the whole feed call, even if the main
// thread stops it meanwhile, and frees the lock before any push.
std::vector<std::shared_ptr<StreamSession>> StreamingEngine::feedSnapshot() {
    std::lock_guard guard(feedLock_);
    return feedSessions_;
}

void StreamingEngine::feedVideo(StreamCanvas canvas, const PixelBufferRef& pixelBuffer,
                                double time) {
    for (const auto& session : feedSnapshot()) {
        if (session->canvas() == canvas) session->pushVideo(pixelBuffer, time);
    }
}

void StreamingEngine::feedVideoMain(const PixelBufferRef& pixelBuffer, double time) {
    feedVideo(StreamCanvas::main, pixelBuffer, time);
}

void StreamingEngine::feedVideoVertical(const PixelBufferRef& pixelBuffer, double time) {
    feedVideo(StreamCanvas::vertical, pixelBuffer, time);
}

bool StreamingEngine::hasSessionOn(StreamCanvas canvas) {
    std::lock_guard guard(feedLock_);
    return std::any_of(feedSessions_.begin(), feedSessions_.end(),
                       [&](const auto& session) { return session->canvas() == canvas; });
}

void StreamingEngine::feedAudio(const PcmBuffer& block, double hostTime) {
    auto sessions = feedSnapshot();
    // Filtering comes before the copy, so a block costs no allocation of samples while nobody is
    // publishing.
    std::erase_if(sessions, [](const auto& session) { return !session->isPublishing(); });
    if (sessions.empty()) return;
    const AudioChunk chunk{copyOf(block), hostTime};
    for (const auto& session : sessions) session->pushAudio(chunk);
}

int StreamingEngine::liveCount() const {
    return static_cast<int>(std::count_if(states_.begin(), states_.end(), [](const auto& entry) {
        return entry.second.kind == StreamState::Kind::live;
    }));
}

bool StreamingEngine::hasConnectingDestination() const {
    return std::any_of(states_.begin(), states_.end(), [](const auto& entry) {
        return entry.second.kind == StreamState::Kind::connecting ||
               entry.second.kind == StreamState::Kind::reconnecting;
    });
}

std::optional<std::chrono::system_clock::time_point> StreamingEngine::liveSince() const {
    std::optional<std::chrono::system_clock::time_point> earliest;
    for (const auto& [id, state] : states_) {
        if (state.kind != StreamState::Kind::live) continue;
        // With destinations live since 10:00 and 10:05 the result is 10:00. If the first
        // reconnects at 10:20, its `since` moves and the result becomes 10:05.
        if (!earliest || state.since < *earliest) earliest = state.since;
    }
    return earliest;
}

bool StreamingEngine::isActive() const {
    return std::any_of(states_.begin(), states_.end(), [](const auto& entry) {
        const auto kind = entry.second.kind;
        return kind == StreamState::Kind::connecting || kind == StreamState::Kind::live ||
               kind == StreamState::Kind::reconnecting;
    });
}

void StreamingEngine::ensureHealthTask() {
    if (healthTask_) return;
    healthTask_ = mainQueue_.postAfter(kHealthInterval, lifetime_.guard([this] {
        // The token is cleared before sampling; otherwise `ensureHealthTask` would take the timer
        // as still pending and not arm the next one.
        healthTask_.reset();
        sampleHealth();
    }));
}

void StreamingEngine::sampleHealth() {
    // Without sessions the figures are cleared and the timer is not re-armed; the next `start`
    // arms it again.
    if (sessions_.empty()) {
        health_.setHealth({});
        return;
    }
    StreamHealthModel::Map sample;
    for (auto& [id, session] : sessions_) {
        if (state(id).kind != StreamState::Kind::live) continue;
        const auto count = session->byteCount();
        // A byte count lower than the last one gives 0, not a negative rate.
        const auto delta = std::max<std::int64_t>(0, count - session->lastByteCount);
        session->lastByteCount = count;
        // Bytes times 8 are bits, and dividing by 2000 gives kilobits per second over a 2-second
        // period: 1,500,000 bytes become 6000 kbps. The divisor has to change together with
        // `kHealthInterval`.
        sample[id] =
            StreamHealth{delta * 8 / 2000, session->currentFPS(), session->videoDropCount()};
    }
    health_.setHealth(std::move(sample));
    ensureHealthTask();
}

}  // namespace qm
