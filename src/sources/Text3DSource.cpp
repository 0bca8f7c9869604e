/*
 * Turns a text configuration into a stream of rendered frames. A timer on the main queue posts
 * ticks to the source's serial queue, where tickOnQueue rebuilds the mesh if the configuration
 * changed and decides whether a new frame is needed. If so, render picks the node's pose, draws
 * into a pooled buffer and publishes it. Other threads influence the ticks through atomic flags,
 * the locked configuration or work posted to the queue.
 */
#include "sources/Text3DSource.h"

#include <cmath>
#include <numbers>

#include "base/HostClock.h"
#include "sources/Text3DMesh.h"
#include "sources/Text3DRenderer.h"

namespace qm {

namespace {
constexpr int kPooledFrames = 2;
constexpr double kFrameTimescale = 600;
const RGBAColor kFallbackColor{1, 1, 0, 1};  // for a colour that is not a number

// A period of 0.1 s or less counts as no spin, which also rules out zero.
bool spinActive(const Text3DConfig& c) {
    return c.spinAxis != Text3DConfig::SpinAxis::none && c.spinSeconds > 0.1;
}
}  // namespace

std::shared_ptr<Text3DSource> Text3DSource::make(std::string id, std::string displayName,
                                                 Text3DConfig config, const HostClock& clock,
                                                 MainQueue& mainQueue, GpuContext& gpu) {
    // The constructor is private, so std::make_shared cannot reach it.
    return std::shared_ptr<Text3DSource>(new Text3DSource(
        std::move(id), std::move(displayName), std::move(config), clock, mainQueue, gpu));
}

Text3DSource::Text3DSource(std::string id, std::string displayName, Text3DConfig config,
                           const HostClock& clock, MainQueue& mainQueue, GpuContext& gpu)
    : BaseSource(std::move(id), std::move(displayName), SourceKind::still),
      clock_(clock),
      mainQueue_(mainQueue),
      gpu_(gpu),
      config_(std::move(config)),
      startTime_(clock.now()),
      animStart_(startTime_) {}

Text3DSource::~Text3DSource() {
    {
        std::lock_guard guard(timerLock_);
        cancelTimerLocked();
    }
    // The renderer's vertex array belongs to the queue thread's context.
    queue_.sync([this] {
        renderer_.reset();
        pool_.reset();
    });
}

Text3DConfig Text3DSource::config() const {
    std::lock_guard guard(configLock_);
    return config_;
}

void Text3DSource::setConfig(Text3DConfig config) {
    {
        std::lock_guard guard(configLock_);
        config_ = std::move(config);
    }
    // Raised after the value is stored, so a tick that sees the flag also reads the new
    // configuration. The callback below runs outside the lock and may therefore call config().
    rebuildQueued_ = true;
    if (onConfigChange_) onConfigChange_();
}

tl::expected<void, SourceError> Text3DSource::start() {
    std::lock_guard guard(timerLock_);
    // A parked source still counts as running, so start leaves it parked; unpark is what resumes
    // it.
    if (!isRunning()) {
        startTimerLocked();
        setRunning(true);
    }
    return {};
}

void Text3DSource::stop() {
    std::lock_guard guard(timerLock_);
    if (!isRunning()) return;
    cancelTimerLocked();
    setRunning(false);
}

void Text3DSource::park() {
    std::lock_guard guard(timerLock_);
    if (isRunning() && timerActive_) cancelTimerLocked();
}

void Text3DSource::unpark() {
    std::lock_guard guard(timerLock_);
    if (!isRunning() || timerActive_) return;
    // Forces one fresh frame even when nothing moves.
    lastStaticRender_ = false;
    startTimerLocked();
}

bool Text3DSource::isParked() const {
    std::lock_guard guard(timerLock_);
    return isRunning() && !timerActive_;
}

void Text3DSource::replay() {
    queue_.async([this] {
        animStart_ = clock_.now();
        animFinishedRendered_ = false;
    });
}

void Text3DSource::setPose(double yawDeg, double pitchDeg, bool held) {
    queue_.async([this, yawDeg, pitchDeg, held] {
        poseYawDeg_ = yawDeg;
        posePitchDeg_ = pitchDeg;
        poseAt_ = clock_.now();
        poseHeld_ = held;
        lastStaticRender_ = false;
    });
}

void Text3DSource::releasePose() {
    queue_.async([this] {
        poseHeld_ = false;
        // With a zero time the lapse counts as over once the clock reads 0.3 s or more, so the
        // pose ends without the delay an unheld one gets.
        poseAt_ = 0;
        lastStaticRender_ = false;
    });
}

void Text3DSource::wakeForTransition() {
    // Does nothing unless the source is running and parked, whereas the replay is queued in any
    // case.
    unpark();
    replay();
}

void Text3DSource::tick() {
    queue_.sync([this] { tickOnQueue(); });
}

void Text3DSource::waitForQueue() {
    queue_.sync([] {});
}

void Text3DSource::startTimerLocked() {
    timerActive_ = true;
    timerToken_ = mainQueue_.post([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->onTimer();
    });
}

void Text3DSource::cancelTimerLocked() {
    if (!timerActive_) return;
    timerActive_ = false;
    mainQueue_.cancel(timerToken_);
}

void Text3DSource::onTimer() {
    {
        std::lock_guard guard(timerLock_);
        // Cancelling cannot recall a callback that has already begun; the cleared flag keeps it
        // from arming the next one.
        if (!timerActive_) return;
        timerToken_ = mainQueue_.postAfter(kTickSeconds, [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->onTimer();
        });
    }
    // A tick still waiting on the queue covers this one: a slow render never piles ticks up.
    if (tickQueued_.exchange(true)) return;
    queue_.async([this] {
        // Cleared before the work, not after it, so a timer firing during a slow render can queue
        // the following tick.
        tickQueued_ = false;
        tickOnQueue();
    });
}

void Text3DSource::tickOnQueue() {
    const double now = clock_.now();
    // The flag is taken before the configuration is read. A change that lands in between leaves it
    // raised, and the next tick rebuilds again.
    if (rebuildQueued_.exchange(false)) {
        buildScene();
        lastStaticRender_ = false;
        animStart_ = now;
        animFinishedRendered_ = false;
    }
    const Text3DConfig c = config();
    const bool posed = poseActive(now);
    if (c.preset != Text3DConfig::Preset::none && !posed) {
        // A preset that does not loop gets one last frame at or after its end. With animSeconds 2,
        // the tick at 1.99 s draws and leaves the flag down, the one at 2.01 s draws the final
        // state and raises it, and later ticks return early. A failed render leaves the flag as it
        // was, so the final frame is tried again.
        const bool runOver = !c.loops && now - animStart_ >= c.animSeconds;
        if (runOver && animFinishedRendered_) return;
        if (render(c, true, now)) animFinishedRendered_ = runOver;
        return;
    }
    if (spinActive(c)) {
        render(c, true, now);
        lastStaticRender_ = false;
        return;
    }
    if (!posed && lastStaticRender_) return;
    // Stays false while a pose is active, so each tick draws and one more frame follows at rest
    // when the pose lapses. It is false after a failed render too, which makes the next tick
    // retry.
    lastStaticRender_ = render(c, false, now) && !posed;
}

void Text3DSource::buildScene() {
    const Text3DMesh mesh = buildText3DMesh(config());
    // Created here, not in the constructor, so that the GL objects belong to the queue thread's
    // context. Later rebuilds reuse both and replace only the geometry.
    if (!renderer_) {
        renderer_ = std::make_unique<Text3DRenderer>(gpu_);
        pool_ = GpuPixelBufferPool::create(gpu_, Text3DRenderer::kWidth, Text3DRenderer::kHeight,
                                           kPooledFrames);
    }
    cameraDistance_ = renderer_->setMesh(mesh);
    centre_ = mesh.centre();
}

bool Text3DSource::render(const Text3DConfig& c, bool animated, double now) {
    if (!renderer_ || !pool_) return false;
    GpuPixelBufferRef target = pool_->takeBuffer();
    // Without a buffer from the pool this frame is skipped, and the result false tells tickOnQueue
    // that nothing was published.
    if (!target) return false;
    const double t = now - startTime_;
    // The preset is tested first, so it wins over an active pose.
    if (c.preset != Text3DConfig::Preset::none) {
        const double progress = presetProgress(now - animStart_, c.animSeconds, c.loops);
        applyPreset(progress, c.preset, c.tiltX * std::numbers::pi / 180, cameraDistance_, node_);
    } else if (poseActive(now)) {
        const auto radians = [](double deg) {
            return static_cast<float>(deg * std::numbers::pi / 180);
        };
        node_ = NodePose{false, 1, {}, {radians(posePitchDeg_), radians(poseYawDeg_), 0}};
    } else {
        node_ = restingPose(c, t, animated);
    }
    renderer_->render(*target,
                      Text3DRenderer::Pass{nodeMatrix(node_, centre_), !node_.hidden,
                                           isFinite(c.color) ? c.color : kFallbackColor, c.style});
    // The time since the source was made is rounded to 1/600 s: 1.2345 s becomes 741 / 600 = 1.235
    // s.
    publish(Frame{std::move(target), std::round(t * kFrameTimescale) / kFrameTimescale});
    return true;
}

bool Text3DSource::poseActive(double now) const {
    // An unheld pose last updated at 10.0 s holds until just before 10.3 s.
    return poseHeld_ || now - poseAt_ < kPoseLapseSeconds;
}

}  // namespace qm
