#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/Lifetime.h"
#include "base/MainQueue.h"
#include "base/SerialQueue.h"
#include "outputs/StreamHealthModel.h"
#include "outputs/StreamSession.h"
#include "platform/keychain/Keychain.h"

namespace qm {

// Runs all streaming: one publishing session per started destination, the published state of
// every destination started since launch, the routing of each canvas's frames to the sessions
// of that canvas, and the health figures of the live sessions every 2 seconds.
//
// Main thread: start, stop, state reports, health sampling, queries. Frame-clock thread:
// feedVideoMain/feedVideoVertical. Audio tap thread: feedAudio. `feedLock_` guards only
// `feedSessions_` and is never held while a session works.
class StreamingEngine : public QObject {
    Q_OBJECT
  public:
    using TransportFactory = std::function<std::unique_ptr<StreamTransport>()>;
    // Gives the task runner of a destination's sessions; by default one serial queue per
    // destination, kept for the engine's life, so a restart's connect follows the old close.
    using RunnerFactory = std::function<StreamSession::TaskRunner(const Uuid&)>;
    using CanvasSizeProvider = std::function<std::pair<int, int>()>;

    static constexpr double kHealthInterval = 2;
    static constexpr std::string_view kNoStreamKey =
        "No stream key — edit the destination to add one";

    StreamingEngine(Keychain& keychain, MainQueue& mainQueue, TransportFactory makeTransport,
                    RunnerFactory makeRunner = {});
    ~StreamingEngine() override;

    void start(const StreamDestination& destination);
    // Ends the destination's session; leaves its state as it is (the caller sets idle).
    void stop(const Uuid& id);
    void setState(const Uuid& id, const StreamState& state);

    void feedVideoMain(const PixelBufferRef& pixelBuffer, double time);
    void feedVideoVertical(const PixelBufferRef& pixelBuffer, double time);
    // Whether a session takes the canvas's frames (any thread).
    bool hasSessionOn(StreamCanvas canvas);
    // The stream audio sink (a ProgramAudioSink, tap thread): copies the block once, only when
    // a session is publishing, and hands the copy to every publishing session.
    void feedAudio(const PcmBuffer& block, double hostTime);

    const std::unordered_map<Uuid, StreamState>& states() const { return states_; }
    StreamState state(const Uuid& id) const;
    StreamHealthModel& health() { return health_; }
    void setCanvasSizeProvider(CanvasSizeProvider provider);

    int liveCount() const;
    // Some destination is connecting or reconnecting.
    bool hasConnectingDestination() const;
    std::optional<std::chrono::system_clock::time_point> liveSince() const;
    bool isActive() const;

    bool hasSession(const Uuid& id) const { return sessions_.count(id) != 0; }
    bool hasHealthTask() const { return healthTask_.has_value(); }

  signals:
    void statesChanged();

  private:
    void handleSessionState(const Uuid& id, const StreamState& state);
    void feedVideo(StreamCanvas canvas, const PixelBufferRef& pixelBuffer, double time);
    std::vector<std::shared_ptr<StreamSession>> feedSnapshot();
    StreamSession::TaskRunner runnerFor(const Uuid& id);
    void ensureHealthTask();
    void sampleHealth();

    Keychain& keychain_;
    MainQueue& mainQueue_;
    TransportFactory makeTransport_;
    RunnerFactory makeRunner_;
    CanvasSizeProvider canvasSizeProvider_;
    Lifetime lifetime_;

    std::unordered_map<Uuid, StreamState> states_;
    StreamHealthModel health_;
    std::map<Uuid, std::unique_ptr<SerialQueue>> queues_;
    std::unordered_map<Uuid, std::shared_ptr<StreamSession>> sessions_;
    std::optional<MainQueue::Token> healthTask_;

    std::mutex feedLock_;
    std::vector<std::shared_ptr<StreamSession>> feedSessions_;  // guarded by feedLock_
};

}  // namespace qm
