/*
 * Draws several canvases on a clock tick and hands the pictures to outputs, monitors and
 * thumbnails. Setters on other threads replace shared state under `lock_`; a tick copies what it
 * needs from there and then works without the lock. A canvas's plan is fetched from its provider,
 * its person-segmented layers are fed to the segmenters, and the plan is drawn into a pooled
 * buffer that is published in a member slot for the getters to read. Order matters within a tick:
 * the program is drawn before the preview and studio, and the vertical program before its preview,
 * because the later canvas can reuse the earlier frame.
 */
#include "render/CompositorEngine.h"

#include <algorithm>
#include <cmath>

#include "base/HostClock.h"
#include "base/Log.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/TextureUploadCache.h"
#include "render/GpuCompositor.h"
#include "render/SegmentationProcessor.h"
#include "render/VideoFilterRenderer.h"
#include "scene/BaseSource.h"

namespace qm {

namespace {
// Passed to the pools that `framePool` and `sizedPool` make: vertical, studio, virtual camera,
// monitor-sized and thumbnail buffers.
constexpr int kFramePoolMinimum = 16;
// Buffers are made only when needed; the count bounds what the program's readers may hold at
// once: the replay's conversion backlog (8), the program and preview slots and monitors (a
// preview showing the program shares its frames), the virtual camera and the other outputs.
constexpr int kCanvasPoolMinimum = 16;
// The starting size of the program compositor, and the fixed full size of the studio canvas
// whatever size the program canvas is set to.
constexpr int kProgramWidth = 1920;
constexpr int kProgramHeight = 1080;
// Floor for a thumbnail's long side, so that a tiny tile still gives a usable buffer: 16 makes the
// short side 16 × 270 / 480 = 9.
constexpr int kMinThumbnailLong = 16;

// The prefix keeps a source's plain picture apart from the "filtered:" and "mask:" entries in the
// same texture cache. Drawing and `removeSource` must build the same key, or the entry would not
// be found to be dropped.
std::string sourceKey(const std::string& sourceID) { return "source:" + sourceID; }
}  // namespace

// The callbacks a tick may call. An instance is not changed once it is stored in `hooks_`, which
// lets a tick read it without the lock. Any member may be empty, so a tick tests it before the
// call.
struct CompositorEngine::Hooks {
    TimedPlanProvider programPlanProvider;
    PlanProvider previewPlanProvider;
    LiveTest previewIsLive;
    TimedPlanProvider verticalPlanProvider;
    PlanProvider verticalPreviewPlanProvider;
    LiveTest verticalPreviewIsLive;
    TimedPlanProvider studioPlanProvider;
    FrameSink onProgramFrame;
    FrameSink onVerticalFrame;
    FrameSink vcamSink;
    PresenterTick presenterTick;
    PresenterApply presenterApply;
    LiveTest verticalOutputIsLive;
    DrawProbe drawProbe;
};

// The hooks and both scene maps start as empty objects, not null, so that `updateHooks` can copy
// and the scene setters can look up without a null test. An empty `segmenters` is replaced by a
// default factory for the same reason. A null `frameClock` is accepted: `start` then does nothing,
// and ticks come from direct calls of `displayLinkFired`.
CompositorEngine::CompositorEngine(GpuContext& context, const HostClock& clock,
                                   std::unique_ptr<FrameClock> frameClock,
                                   SegmenterFactory segmenters)
    : context_(context),
      clock_(clock),
      compositor_(std::make_unique<GpuCompositor>(context, kProgramWidth, kProgramHeight)),
      verticalCompositor_(
          std::make_unique<GpuCompositor>(context, kVerticalCanvasWidth, kVerticalCanvasHeight)),
      segmenterFactory_(segmenters ? std::move(segmenters)
                                   : [] { return std::make_unique<SegmentationProcessor>(); }),
      hooks_(std::make_shared<Hooks>()),
      auxScenes_(std::make_shared<SceneMap>()),
      verticalAuxScenes_(std::make_shared<SceneMap>()),
      reducedPictures_(context),
      frameClock_(std::move(frameClock)) {}

CompositorEngine::~CompositorEngine() {
    // The clock's callback uses nearly all members, so the clock is told to stop here, while they
    // still exist.
    if (frameClock_) frameClock_->stop();
}

// Copies the hooks, changes the copy and swaps it in, so a running tick keeps the set it started
// with and never sees half a change. Copying under the lock keeps two setters from losing each
// other's change. `change` runs with `lock_` held and must not call back into the engine's locking
// methods.
void CompositorEngine::updateHooks(const std::function<void(Hooks&)>& change) {
    std::lock_guard guard(lock_);
    auto next = std::make_shared<Hooks>(*hooks_);
    change(*next);
    hooks_ = std::move(next);
}

void CompositorEngine::setProgramPlanProvider(TimedPlanProvider provider) {
    updateHooks([&](Hooks& h) { h.programPlanProvider = std::move(provider); });
}
void CompositorEngine::setPreviewPlanProvider(PlanProvider provider) {
    updateHooks([&](Hooks& h) { h.previewPlanProvider = std::move(provider); });
}
void CompositorEngine::setPreviewIsLive(LiveTest test) {
    updateHooks([&](Hooks& h) { h.previewIsLive = std::move(test); });
}
void CompositorEngine::setVerticalPlanProvider(TimedPlanProvider provider) {
    updateHooks([&](Hooks& h) { h.verticalPlanProvider = std::move(provider); });
}
void CompositorEngine::setVerticalPreviewPlanProvider(PlanProvider provider) {
    updateHooks([&](Hooks& h) { h.verticalPreviewPlanProvider = std::move(provider); });
}
void CompositorEngine::setVerticalPreviewIsLive(LiveTest test) {
    updateHooks([&](Hooks& h) { h.verticalPreviewIsLive = std::move(test); });
}
void CompositorEngine::setStudioPlanProvider(TimedPlanProvider provider) {
    updateHooks([&](Hooks& h) { h.studioPlanProvider = std::move(provider); });
}
void CompositorEngine::setOnProgramFrame(FrameSink sink) {
    updateHooks([&](Hooks& h) { h.onProgramFrame = std::move(sink); });
}
void CompositorEngine::setOnVerticalFrame(FrameSink sink) {
    updateHooks([&](Hooks& h) { h.onVerticalFrame = std::move(sink); });
}
void CompositorEngine::setVcamSink(FrameSink sink) {
    updateHooks([&](Hooks& h) { h.vcamSink = std::move(sink); });
}
void CompositorEngine::setPresenterTick(PresenterTick tick) {
    updateHooks([&](Hooks& h) { h.presenterTick = std::move(tick); });
}
void CompositorEngine::setPresenterApply(PresenterApply apply) {
    updateHooks([&](Hooks& h) { h.presenterApply = std::move(apply); });
}

void CompositorEngine::setVerticalOutputIsLive(LiveTest test) {
    updateHooks([&](Hooks& h) { h.verticalOutputIsLive = std::move(test); });
}
void CompositorEngine::setDrawProbe(DrawProbe probe) {
    updateHooks([&](Hooks& h) { h.drawProbe = std::move(probe); });
}

std::unique_ptr<MonitorDemand::Watch> CompositorEngine::watchCanvas(EngineCanvas canvas) {
    return monitors_->watch(canvas);
}

void CompositorEngine::requestFullSizeFrame(EngineCanvas canvas, FrameSink deliver) {
    if (!deliver) return;
    // Requests queue until a tick takes the whole list. Two requests for one canvas before the
    // same tick are answered with the same frame.
    std::lock_guard guard(lock_);
    fullSizeRequests_.emplace_back(canvas, std::move(deliver));
}

bool CompositorEngine::hasLayers(EngineCanvas canvas) const {
    const auto index = static_cast<std::size_t>(canvas);
    // A canvas whose value lies beyond the flag array reads as false. Relaxed order is enough, as
    // the flag stands alone and guards no other data.
    return index < std::size(hasLayers_) && hasLayers_[index].load(std::memory_order_relaxed);
}

void CompositorEngine::start() {
    if (started_ || !frameClock_) return;
    started_ = true;
    frameClock_->start([this](double now) { displayLinkFired(now); });
}

void CompositorEngine::setCanvasSize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    std::lock_guard guard(lock_);
    // Setting the same size again must not get past here, or it would blank both published
    // pictures and throw away the pools.
    if (width == canvasWidth_ && height == canvasHeight_) return;
    canvasWidth_ = width;
    canvasHeight_ = height;
    // A running tick holds its own references to the old pools, so replacing them here does not
    // pull them from under it. The compositor is left alone: the next tick resizes it on the
    // render thread, where GPU work belongs.
    programPool_ = GpuPixelBufferPool::create(context_, width, height, kCanvasPoolMinimum);
    previewPool_ = GpuPixelBufferPool::create(context_, width, height, kCanvasPoolMinimum);
    programPixelBuffer_.reset();
    previewPixelBuffer_.reset();
}

std::pair<int, int> CompositorEngine::canvasSize() const {
    std::lock_guard guard(lock_);
    return {canvasWidth_, canvasHeight_};
}

void CompositorEngine::addSource(std::shared_ptr<BaseSource> source) {
    if (!source) return;
    std::lock_guard guard(lock_);
    // The id is copied before the pointer is moved from. A source with an id already in the table
    // replaces the earlier one.
    const std::string id = source->id();
    sources_[id] = std::move(source);
}

void CompositorEngine::removeSource(const std::string& sourceID) {
    {
        std::lock_guard guard(lock_);
        sources_.erase(sourceID);
    }
    // The cached upload holds the source's last picture.
    context_.textureCache().forget(sourceKey(sourceID));
}

PixelBufferRef CompositorEngine::latestFrame(const std::string& sourceID) const {
    std::shared_ptr<BaseSource> source;
    {
        std::lock_guard guard(lock_);
        auto it = sources_.find(sourceID);
        if (it == sources_.end()) return nullptr;
        source = it->second;
    }
    // Asked after the lock is released. The copied reference keeps the source alive even if
    // `removeSource` drops it from the table in between.
    return source->latestPixelBuffer();
}

std::optional<std::pair<double, double>> CompositorEngine::sourceSize(
    const std::string& sourceID) const {
    auto frame = latestFrame(sourceID);
    // No size is known both for an id that is not in the table and for a source that has no
    // picture yet.
    if (!frame) return std::nullopt;
    return std::pair<double, double>{frame->width(), frame->height()};
}

void CompositorEngine::setAuxScenes(std::unordered_map<Uuid, MixerScene> scenes) {
    // The map is built before the lock is taken and then swapped in whole, so a thumbnail pass
    // already walking the old map can finish with it.
    auto next = std::make_shared<const SceneMap>(std::move(scenes));
    std::lock_guard guard(lock_);
    auxScenes_ = std::move(next);
    // Both scene maps share `auxBuffers_`, so a thumbnail is dropped when neither map lists its
    // scene. A scene taken out of this map but still in the vertical one keeps its picture.
    std::erase_if(auxBuffers_, [&](const auto& entry) {
        return !auxScenes_->count(entry.first) && !verticalAuxScenes_->count(entry.first);
    });
}

void CompositorEngine::setVerticalAuxScenes(std::unordered_map<Uuid, MixerScene> scenes) {
    auto next = std::make_shared<const SceneMap>(std::move(scenes));
    std::lock_guard guard(lock_);
    verticalAuxScenes_ = std::move(next);
    std::erase_if(auxBuffers_, [&](const auto& entry) {
        return !auxScenes_->count(entry.first) && !verticalAuxScenes_->count(entry.first);
    });
}

PixelBufferRef CompositorEngine::thumbnail(const Uuid& sceneID) const {
    std::lock_guard guard(lock_);
    auto it = auxBuffers_.find(sceneID);
    return it == auxBuffers_.end() ? nullptr : it->second;
}

void CompositorEngine::publish(PixelBufferRef CompositorEngine::*slot, PixelBufferRef buffer) {
    std::lock_guard guard(lock_);
    this->*slot = std::move(buffer);
}

void CompositorEngine::publishDrawn(PixelBufferRef CompositorEngine::*slot, const RenderPlan& plan,
                                    PixelBufferRef frame) {
    // A null frame for an empty plan gets past this test and clears the slot; a null frame for a
    // plan with layers stops here.
    if (!frame && !plan.layers.empty()) return;
    publish(slot, std::move(frame));
}

PixelBufferRef CompositorEngine::read(PixelBufferRef CompositorEngine::*slot) const {
    std::lock_guard guard(lock_);
    return this->*slot;
}

PixelBufferRef CompositorEngine::programPixelBuffer() const {
    return read(&CompositorEngine::programPixelBuffer_);
}
PixelBufferRef CompositorEngine::previewPixelBuffer() const {
    return read(&CompositorEngine::previewPixelBuffer_);
}
PixelBufferRef CompositorEngine::verticalPixelBuffer() const {
    return read(&CompositorEngine::verticalPixelBuffer_);
}
PixelBufferRef CompositorEngine::verticalPreviewPixelBuffer() const {
    return read(&CompositorEngine::verticalPreviewPixelBuffer_);
}
PixelBufferRef CompositorEngine::studioPixelBuffer() const {
    return read(&CompositorEngine::studioPixelBuffer_);
}

VideoFilterRenderer& CompositorEngine::videoFilterRenderer() {
    // The render thread and other callers can arrive here together, and `call_once` lets one of
    // them build the renderer while the others wait. If the constructor throws, the next call
    // tries again.
    std::call_once(filterRendererOnce_, [this] {
        videoFilterRenderer_ = std::make_unique<VideoFilterRenderer>(context_, clock_);
    });
    return *videoFilterRenderer_;
}

void CompositorEngine::displayLinkFired(double now) {
    // A call that arrives during a tick is dropped, not queued. The acquire here pairs with the
    // release at the end, so the next tick sees all the render state the last one wrote, even if
    // the clock calls from another thread.
    if (ticking_.exchange(true, std::memory_order_acquire)) return;
    // The limit is about 16.4 ms. A clock firing every 16.7 ms renders on each call, while one
    // firing every 8.3 ms is turned away at 8.3 and renders at 16.7, which again gives about 60
    // ticks a second.
    if (now - lastRenderTime_ >= kMinRenderInterval) {
        // Set before rendering, so the interval runs from start to start and a slow tick does not
        // add its own length to the gap.
        lastRenderTime_ = now;
        try {
            renderTick(now);
        } catch (const std::exception& error) {
            // A failing provider or sink costs this tick, not the frame clock.
            qCWarning(lcRender) << "frame tick failed:" << error.what();
        }
    }
    ticking_.store(false, std::memory_order_release);
}

// What one tick reads from other threads, copied once under the lock.
struct CompositorEngine::Tick {
    std::shared_ptr<const Hooks> hooks;
    // A copy of the table with shared ownership: a source removed during the tick stays alive
    // until the tick ends.
    SourceTable sources;
    int canvasWidth = 0;
    int canvasHeight = 0;
    GpuPixelBufferPoolRef programPool;
    GpuPixelBufferPoolRef previewPool;
    std::vector<std::pair<EngineCanvas, FrameSink>> fullSizeRequests;
    // Taken before the count goes up, and used to pick which thumbnails and which monitor canvases
    // have their turn.
    int number = 0;  // ticks before this one

    bool wantsFullSize(EngineCanvas canvas) const {
        return std::any_of(fullSizeRequests.begin(), fullSizeRequests.end(),
                           [&](const auto& request) { return request.first == canvas; });
    }
};

// Runs one whole tick on the render thread. An exception from a hook leaves this method at once,
// so the canvases after it are not drawn and the tick is neither counted nor timed.
void CompositorEngine::renderTick(double now) {
    const double started = clock_.now();
    Tick t;
    {
        std::lock_guard guard(lock_);
        t.hooks = hooks_;
        t.sources = sources_;
        t.canvasWidth = canvasWidth_;
        t.canvasHeight = canvasHeight_;
        // The pools do not exist until the first tick or the first change of canvas size,
        // whichever comes first.
        if (!programPool_)
            programPool_ = GpuPixelBufferPool::create(context_, canvasWidth_, canvasHeight_,
                                                      kCanvasPoolMinimum);
        if (!previewPool_)
            previewPool_ = GpuPixelBufferPool::create(context_, canvasWidth_, canvasHeight_,
                                                      kCanvasPoolMinimum);
        t.programPool = *programPool_;
        t.previewPool = *previewPool_;
        t.fullSizeRequests = std::move(fullSizeRequests_);
        // A moved-from vector is valid but its content is unspecified, so it is cleared to make
        // sure that no request is served twice.
        fullSizeRequests_.clear();
    }
    t.number = tickCount_.load(std::memory_order_relaxed);
    tickHooks_ = t.hooks;
    const Hooks& hooks = *t.hooks;
    context_.makeCurrent();
    // This compositor draws the program, preview and studio, so it must match the canvas size
    // before the first of them. The vertical one keeps the size it was built with.
    if (compositor_->canvasWidth() != t.canvasWidth ||
        compositor_->canvasHeight() != t.canvasHeight) {
        compositor_->setCanvasSize(t.canvasWidth, t.canvasHeight);
    }

    // Called once, ahead of every `presenterApply` call of this tick.
    if (hooks.presenterTick) hooks.presenterTick(now);
    // The program and vertical program always go through the presenter, the two previews only
    // while their live test says yes, and the studio plan does not go through it at all.
    auto presented = [&](RenderPlan plan, bool apply) {
        return apply && hooks.presenterApply ? hooks.presenterApply(std::move(plan)) : plan;
    };
    auto noteLayers = [this](EngineCanvas canvas, const RenderPlan& plan) {
        hasLayers_[static_cast<std::size_t>(canvas)].store(!plan.layers.empty(),
                                                           std::memory_order_relaxed);
    };

    RenderPlan program =
        presented(hooks.programPlanProvider ? hooks.programPlanProvider(now) : RenderPlan{}, true);
    noteLayers(EngineCanvas::program, program);
    feedSegmenters(program, t.sources);
    const PixelBufferRef programFrame =
        renderOutputCanvas(program, t.programPool.get(), t.sources, *compositor_,
                           &CompositorEngine::programPixelBuffer_);
    // Null means that no buffer was free, and the sinks and the meter then skip this tick. An
    // empty plan gives a black frame instead, which is delivered and counted like any other.
    if (programFrame) {
        countDeliveredFrame(now);
        if (hooks.onProgramFrame) hooks.onProgramFrame(programFrame, now);
        if (hooks.vcamSink) hooks.vcamSink(downscaleForVirtualCamera(programFrame), now);
    }
    // For an empty plan the outputs got a black frame, but whoever asked for a full-size frame is
    // promised null.
    deliverFullSize(t, EngineCanvas::program, program.layers.empty() ? nullptr : programFrame);

    // A monitor whose plan equals an output canvas's plan on the same canvas shows that canvas's
    // frame: the same pixels, drawn once.
    const auto sameAs = [](const RenderPlan& plan, const RenderPlan& drawn,
                           const PixelBufferRef& frame) {
        // Two empty plans are equal too, but they must not share the program's black frame: the
        // monitor is to be cleared instead. If the first canvas got no buffer, the shared frame is
        // null and the second canvas is drawn by itself.
        return !plan.layers.empty() && plan == drawn ? frame : PixelBufferRef{};
    };
    const bool previewLive = hooks.previewIsLive && hooks.previewIsLive();
    RenderPlan preview = presented(
        hooks.previewPlanProvider ? hooks.previewPlanProvider() : RenderPlan{}, previewLive);
    noteLayers(EngineCanvas::preview, preview);
    feedSegmenters(preview, t.sources);
    PixelBufferRef previewFrame;
    renderForConsumers(t, previewMonitor_, preview, sameAs(preview, program, programFrame),
                       t.wantsFullSize(EngineCanvas::preview), t.previewPool.get(), *compositor_,
                       previewFrame);

    const int verticalWidth = verticalCompositor_->canvasWidth();
    const int verticalHeight = verticalCompositor_->canvasHeight();
    RenderPlan vertical = presented(
        hooks.verticalPlanProvider ? hooks.verticalPlanProvider(now) : RenderPlan{}, true);
    noteLayers(EngineCanvas::vertical, vertical);
    feedSegmenters(vertical, t.sources);
    PixelBufferRef verticalFrame;
    // With a live output the canvas is drawn at full size anyway, so full-size requests are
    // answered from that frame and the monitors read the same one.
    if (hooks.verticalOutputIsLive && hooks.verticalOutputIsLive()) {
        verticalFrame = renderOutputCanvas(
            vertical, framePool(verticalPool_, verticalWidth, verticalHeight).get(), t.sources,
            *verticalCompositor_, &CompositorEngine::verticalPixelBuffer_);
        if (verticalFrame && hooks.onVerticalFrame) hooks.onVerticalFrame(verticalFrame, now);
        deliverFullSize(t, EngineCanvas::vertical,
                        vertical.layers.empty() ? nullptr : verticalFrame);
    } else {
        // `verticalFrame` may come back null or at monitor size. The vertical preview can still
        // share a small one, because a full-size request checks the frame's size before taking it.
        renderForConsumers(t, verticalMonitor_, vertical, nullptr,
                           t.wantsFullSize(EngineCanvas::vertical),
                           framePool(verticalPool_, verticalWidth, verticalHeight).get(),
                           *verticalCompositor_, verticalFrame);
    }

    const bool verticalLive = hooks.verticalPreviewIsLive && hooks.verticalPreviewIsLive();
    RenderPlan verticalPreview = presented(
        hooks.verticalPreviewPlanProvider ? hooks.verticalPreviewPlanProvider() : RenderPlan{},
        verticalLive);
    noteLayers(EngineCanvas::verticalPreview, verticalPreview);
    feedSegmenters(verticalPreview, t.sources);
    PixelBufferRef verticalPreviewFrame;
    renderForConsumers(t, verticalPreviewMonitor_, verticalPreview,
                       sameAs(verticalPreview, vertical, verticalFrame),
                       t.wantsFullSize(EngineCanvas::verticalPreview),
                       framePool(verticalPreviewPool_, verticalWidth, verticalHeight).get(),
                       *verticalCompositor_, verticalPreviewFrame);

    if (hooks.studioPlanProvider) {
        RenderPlan studio = hooks.studioPlanProvider(now);
        noteLayers(EngineCanvas::studio, studio);
        feedSegmenters(studio, t.sources);
        // The studio is always 1920×1080, so the program's frame can stand in for it only at that
        // canvas size. With a 2560×1440 program, an equal studio plan is drawn by itself.
        const bool programSized =
            t.canvasWidth == kProgramWidth && t.canvasHeight == kProgramHeight;
        PixelBufferRef studioFrame;
        renderForConsumers(t, studioMonitor_, studio,
                           programSized ? sameAs(studio, program, programFrame) : nullptr,
                           t.wantsFullSize(EngineCanvas::studio),
                           framePool(studioPool_, kProgramWidth, kProgramHeight).get(),
                           *compositor_, studioFrame);
    } else {
        // The requests have already left the queue, so they are answered with null here; otherwise
        // their callers would wait for good.
        deliverFullSize(t, EngineCanvas::studio, nullptr);
    }

    tickCount_.fetch_add(1, std::memory_order_relaxed);
    if (budget_.drawsThumbnails()) renderThumbnails(t.number, t.sources);
    reducedPictures_.endTick();
    // Taken last, so that the thumbnails' time counts towards the budget that decides whether they
    // are drawn.
    budget_.record(clock_.now() - started);
}

void CompositorEngine::countDeliveredFrame(double now) {
    ++fpsCount_;
    // Zero means that no window has begun; the first delivered frame starts one.
    if (fpsWindowStart_ == 0) fpsWindowStart_ = now;
    if (now - fpsWindowStart_ >= 1.0) {
        // Divides by the window's real length, as a window closes on the first frame at or past
        // one second. A count of 60 closed at 1.25 s gives 48, not 60.
        measuredFPS_.store(fpsCount_ / (now - fpsWindowStart_), std::memory_order_relaxed);
        fpsCount_ = 0;
        fpsWindowStart_ = now;
    }
}

// Serves one canvas in one of three ways: at full size for a request, at monitor size, or not at
// all. `frame` hands the result back so that a later canvas with an equal plan can use it.
void CompositorEngine::renderForConsumers(const Tick& t, MonitorCanvas& target,
                                          const RenderPlan& plan, const PixelBufferRef& shared,
                                          bool fullSize, GpuPixelBufferPool* fullPool,
                                          GpuCompositor& compositor, PixelBufferRef& frame) {
    const int width = compositor.canvasWidth(), height = compositor.canvasHeight();
    // A full-size request goes ahead whether or not a monitor is watching and whatever the budget
    // says. A shared frame will do only at exactly the canvas size; a smaller one drawn for
    // monitors is passed over and the plan is drawn again.
    if (fullSize) {
        const bool sharedFull = shared && shared->width() == width && shared->height() == height;
        frame = sharedFull
                    ? shared
                    : renderPlanToBuffer(target.canvas, plan, fullPool, t.sources, compositor);
        publishDrawn(target.slot, plan, frame);
        deliverFullSize(t, target.canvas, frame);
        return;
    }
    const auto shown = monitors_->drawnSize(target.canvas, width, height);
    // Returning here leaves `frame` null and the last published picture in place, so a monitor
    // that misses its turn goes on showing the earlier frame.
    if (!shown || !budget_.drawsMonitorsOn(t.number)) return;
    frame = shared ? shared
                   : renderPlanToBuffer(target.canvas, plan,
                                        sizedPool(target.pool, shown->first, shown->second).get(),
                                        t.sources, compositor);
    publishDrawn(target.slot, plan, frame);
}

void CompositorEngine::deliverFullSize(const Tick& t, EngineCanvas canvas,
                                       const PixelBufferRef& frame) {
    // The list belongs to the tick and `lock_` is not held, so a receiver may ask for another
    // frame from inside its callback; that request waits for the next tick.
    for (const auto& [asked, deliver] : t.fullSizeRequests) {
        if (asked == canvas) deliver(frame, clock_.now());
    }
}

void CompositorEngine::renderThumbnails(int tick, const SourceTable& sources) {
    std::shared_ptr<const SceneMap> scenes, verticalScenes;
    {
        std::lock_guard guard(lock_);
        scenes = auxScenes_;
        verticalScenes = verticalAuxScenes_;
    }
    const auto shown =
        monitors_->drawnSize(EngineCanvas::thumbnail, kThumbnailLong, kThumbnailShort);
    // With a largest watched side of 240 the thumbnails are 240×135, as 240 × 270 / 480 = 135, and
    // the vertical ones 135×240. With no watcher they are 480×270 and 270×480.
    const int longSide = shown ? std::max(kMinThumbnailLong, shown->first) : kThumbnailLong;
    const int shortSide =
        static_cast<int>(std::lround(longSide * double{kThumbnailShort} / double{kThumbnailLong}));
    const double t = clock_.now();
    // Thumbnail i is drawn on the ticks whose number falls in its slot, so each comes at most
    // four times a second and the work is spread over the ticks.
    int index = 0;
    auto renderDue = [&](const SceneMap& all, EngineCanvas canvas, GpuPixelBufferPool* pool,
                         GpuCompositor& compositor) {
        for (const auto& [id, scene] : all) {
            // `index` runs on from the first map into the second, so the vertical thumbnails are
            // spread out as well. Thumbnail 3 is drawn on ticks 3, 18, 33 and so on. The count
            // must go up for skipped scenes too, or the slots would collapse.
            if (index++ % kThumbnailEvery != tick % kThumbnailEvery) continue;
            RenderPlan plan = scene.renderPlan(t, 1.0f);
            // An empty scene, or one that got no buffer, keeps the thumbnail it had.
            if (plan.layers.empty()) continue;
            auto buffer = renderPlanToBuffer(canvas, plan, pool, sources, compositor);
            if (!buffer) continue;
            std::lock_guard guard(lock_);
            auxBuffers_[id] = std::move(buffer);
        }
    };
    renderDue(*scenes, EngineCanvas::thumbnail, sizedPool(auxPool_, longSide, shortSide).get(),
              *compositor_);
    renderDue(*verticalScenes, EngineCanvas::thumbnail,
              sizedPool(verticalAuxPool_, shortSide, longSide).get(), *verticalCompositor_);
}

// Keeps one pool per slot and replaces it when another size is asked for. The slot's own reference
// keeps the pool alive for callers that take just the raw pointer, until a call with a different
// size.
GpuPixelBufferPoolRef CompositorEngine::sizedPool(SizedPool& slot, int width, int height) {
    if (!slot.pool || slot.width != width || slot.height != height) {
        slot.pool = GpuPixelBufferPool::create(context_, width, height, kFramePoolMinimum);
        slot.width = width;
        slot.height = height;
    }
    return *slot.pool;
}

// The size counts only on the first call for a slot; later calls return the same pool whatever
// they ask for. A slot must therefore always be used with one size, and a canvas that changes size
// belongs in `sizedPool`.
GpuPixelBufferPoolRef CompositorEngine::framePool(std::optional<GpuPixelBufferPoolRef>& slot,
                                                  int width, int height) {
    if (!slot) slot = GpuPixelBufferPool::create(context_, width, height, kFramePoolMinimum);
    return *slot;
}

PixelBufferRef CompositorEngine::renderOutputCanvas(const RenderPlan& plan,
                                                    GpuPixelBufferPool* pool,
                                                    const SourceTable& sources,
                                                    GpuCompositor& compositor,
                                                    PixelBufferRef CompositorEngine::*slot) {
    // An empty canvas clears its monitor but still feeds its outputs an opaque black frame, so
    // streams, recordings and the virtual camera never starve while nothing is on air.
    if (plan.layers.empty()) {
        publish(slot, nullptr);
        return blackFrame(compositor.canvasWidth(), compositor.canvasHeight());
    }
    // The canvas is told from the slot, and anything but the program's slot counts as vertical.
    // The value serves only to name the canvas to the draw probe.
    const EngineCanvas canvas = slot == &CompositorEngine::programPixelBuffer_
                                    ? EngineCanvas::program
                                    : EngineCanvas::vertical;
    PixelBufferRef frame = renderPlanToBuffer(canvas, plan, pool, sources, compositor);
    publishDrawn(slot, plan, frame);
    return frame;
}

// Draws a plan into a fresh pooled buffer whose size decides the scale. Gives null for an empty
// plan, a missing pool or a pool with no free buffer, and callers must be ready for each.
PixelBufferRef CompositorEngine::renderPlanToBuffer(EngineCanvas canvas, const RenderPlan& plan,
                                                    GpuPixelBufferPool* pool,
                                                    const SourceTable& sources,
                                                    GpuCompositor& compositor) {
    if (plan.layers.empty() || !pool) return nullptr;
    GpuPixelBufferRef target = pool->takeBuffer();
    if (!target) return nullptr;
    // Called once a buffer is in hand, so the probe does not hear of draws that fell through for
    // want of one.
    if (tickHooks_->drawProbe) tickHooks_->drawProbe(canvas, target->width(), target->height());
    TextureUploadCache& cache = context_.textureCache();
    // Drawn below its canvas's size, for monitors or as a thumbnail.
    const bool reduced =
        target->width() < compositor.canvasWidth() || target->height() < compositor.canvasHeight();
    auto textures = [&](const RenderLayer& layer) -> GpuTexture {
        auto it = sources.find(layer.sourceID);
        if (it == sources.end()) return {};
        PixelBufferRef picture = it->second->latestPixelBuffer();
        if (!picture) return {};
        const std::string key = sourceKey(layer.sourceID);
        if (!layer.videoFilters.empty()) {
            if (PixelBufferRef filtered =
                    videoFilterRenderer().apply(key, picture, layer.videoFilters)) {
                // Keyed by layer, not by source, since two layers can show one source with
                // different filters. If the filter step gives nothing, the layer falls back to the
                // unfiltered picture below.
                return cache.bgraTexture("filtered:" + layer.id.toString(), filtered);
            }
        }
        GpuTexture full = cache.bgraTexture(key, picture);
        // Keying and pinning sample the picture in ways a copy would change.
        if (!reduced || !full || layer.keyMode != KeyMode::none || layer.cornerPin) return full;
        return reducedPictures_.texture(
            key, picture, full,
            drawnScale(layer, target->width(), target->height(), full.width, full.height));
    };
    auto masks = [&](const std::string& sourceID) -> GpuTexture {
        // Looks up without inserting. A source with no segmenter, or whose segmenter has no mask
        // yet, gives an empty texture.
        auto it = segmenters_.find(sourceID);
        if (it == segmenters_.end()) return {};
        MaskBufferRef mask = it->second->mask();
        if (!mask) return {};
        return cache.r8Texture("mask:" + sourceID, mask, mask->data(), mask->width(),
                               mask->height(), mask->bytesPerRow());
    };
    compositor.render(plan, *target, textures, masks);
    return target;
}

void CompositorEngine::feedSegmenters(const RenderPlan& plan, const SourceTable& sources) {
    for (const auto& layer : plan.layers) {
        if (layer.keyMode != KeyMode::personSegmentation) continue;
        // Processors are kept by source, so layers and canvases that show the same source share
        // one and pass it their settings in turn.
        auto& processor = segmenters_[layer.sourceID];
        if (!processor) processor = segmenterFactory_();
        if (!processor) continue;
        processor->setParameters(layer.segmentationQuality, layer.segmentationSmoothing);
        auto it = sources.find(layer.sourceID);
        if (it == sources.end()) continue;
        if (PixelBufferRef frame = it->second->latestPixelBuffer()) processor->process(frame);
    }
}

PixelBufferRef CompositorEngine::blackFrame(int width, int height) {
    // Width goes in the upper 32 bits and height in the lower, so 1920×1080 and 1080×1920 get
    // separate entries.
    const auto key = (static_cast<std::uint64_t>(width) << 32) | static_cast<std::uint32_t>(height);
    // Each size is filled once and the same buffer is handed out from then on, so receivers must
    // not write to it.
    auto& frame = blackFrames_[key];
    if (!frame) {
        frame = PixelBuffer::create(width, height);
        frame->fill(0, 0, 0, 255);
    }
    return frame;
}

PixelBufferRef CompositorEngine::downscaleForVirtualCamera(const PixelBufferRef& frame) {
    if (!frame) return blackFrame(kVirtualCameraWidth, kVirtualCameraHeight);
    if (frame->width() == kVirtualCameraWidth && frame->height() == kVirtualCameraHeight) {
        return frame;
    }
    // A frame that is not GPU-backed has no texture to scale from; the cast gives null and the
    // camera gets the black frame.
    auto source = std::dynamic_pointer_cast<GpuPixelBuffer>(frame);
    auto pool = framePool(vcamPool_, kVirtualCameraWidth, kVirtualCameraHeight);
    GpuPixelBufferRef target = pool && source ? pool->takeBuffer() : nullptr;
    // The sink expects 1920×1080; a bigger frame would overrun it.
    if (!target) return blackFrame(kVirtualCameraWidth, kVirtualCameraHeight);
    context_.makeCurrent();
    source->waitOnGpu();
    GLuint framebuffers[2];
    glGenFramebuffers(2, framebuffers);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[0]);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           source->textureId(), 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[1]);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           target->textureId(), 0);
    // Stretches the whole frame over the whole target without bars, so the shape is kept only for
    // 16:9 canvases: 2560×1440 shrinks by 4/3 both ways, 3840×2160 by 2. OpenGL allows linear
    // filtering here because only colour is copied.
    glBlitFramebuffer(0, 0, source->width(), source->height(), 0, 0, kVirtualCameraWidth,
                      kVirtualCameraHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // Binding zero to `GL_FRAMEBUFFER` resets the read and draw bindings together before their
    // objects are deleted.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(2, framebuffers);
    target->markRendered({source->texture()});
    return target;
}

}  // namespace qm
