#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/PixelBuffer.h"
#include "base/Uuid.h"
#include "platform/gpu/GpuPixelBufferPool.h"
#include "render/FrameBudget.h"
#include "render/FrameClock.h"
#include "render/MonitorDemand.h"
#include "render/ReducedPictureCache.h"
#include "scene/MixerScene.h"
#include "scene/RenderPlan.h"

namespace qm {

class BaseSource;
class GpuCompositor;
class GpuContext;
class HostClock;
class SegmentationProcessor;
class VideoFilterRenderer;

// The one render engine. On each frame-clock tick (at least 1/61 s apart) it renders the
// program, preview, vertical program, vertical preview and studio canvases from their plan
// providers into pooled GPU-backed buffers, publishes the newest buffer of each for the
// monitors, hands the program frame to the program sink and (as 1920×1080) to the
// virtual-camera sink, the vertical program to the vertical sink, and renders the scene
// thumbnails at their tile size, each at most four times a second, a few on each tick.
//
// Each canvas is drawn for what consumes it: the program always at canvas size; the vertical
// program at canvas size while its output is live; any canvas at canvas size once when a
// full-size frame of it is asked for; otherwise a canvas only monitors take is drawn at the
// size of the largest monitor showing it, and not at all while none is seen. Equal plans are
// drawn once. A canvas drawn below its size samples smaller copies of the pictures that stay
// the same (`ReducedPictureCache`). When ticks overrun, the frame budget sheds the thumbnails
// and then the monitor-only canvases' rate, never the program.
//
// Threads: wiring, sources, canvas size and scene maps are set on the main thread; the frame
// clock's thread runs every tick, every provider, hook and sink, and all GPU work. `lock_`
// guards the source table, the published buffers, the thumbnail scenes and buffers, the canvas
// size, the program and preview pools and the hooks; it is taken only to copy or swap
// references, never across a render, a callback or a source's lock. Everything else of a tick is
// touched by the render thread alone.
class CompositorEngine {
  public:
    using TimedPlanProvider = std::function<RenderPlan(double hostTime)>;
    using PlanProvider = std::function<RenderPlan()>;
    using LiveTest = std::function<bool()>;
    using FrameSink = std::function<void(const PixelBufferRef& frame, double hostTime)>;
    using PresenterTick = std::function<void(double hostTime)>;
    using PresenterApply = std::function<RenderPlan(RenderPlan)>;
    using SegmenterFactory = std::function<std::unique_ptr<SegmentationProcessor>()>;
    // Told of each canvas about to be drawn, with the size it is drawn at (render thread).
    using DrawProbe = std::function<void(EngineCanvas canvas, int width, int height)>;

    static constexpr double kMinRenderInterval = 1.0 / 61;
    // Ticks between two draws of one thumbnail: four a second at 60 ticks a second.
    static constexpr int kThumbnailEvery = 15;
    static constexpr int kThumbnailLong = 480;
    static constexpr int kThumbnailShort = 270;
    static constexpr int kVerticalCanvasWidth = 1080;
    static constexpr int kVerticalCanvasHeight = 1920;
    static constexpr int kVirtualCameraWidth = 1920;
    static constexpr int kVirtualCameraHeight = 1080;

    // Program canvas 1920×1080, vertical canvas 1080×1920. `segmenters` makes the person
    // segmentation processor of a source (the installed models when absent).
    CompositorEngine(GpuContext& context, const HostClock& clock,
                     std::unique_ptr<FrameClock> frameClock, SegmenterFactory segmenters = nullptr);
    ~CompositorEngine();
    CompositorEngine(const CompositorEngine&) = delete;
    CompositorEngine& operator=(const CompositorEngine&) = delete;

    // Wiring: plan providers and live tests (from the switchers' attach), presenter hooks and the
    // frame sinks (from the application model). Safe at any time; used from the next tick.
    void setProgramPlanProvider(TimedPlanProvider provider);
    void setPreviewPlanProvider(PlanProvider provider);
    void setPreviewIsLive(LiveTest test);
    void setVerticalPlanProvider(TimedPlanProvider provider);
    void setVerticalPreviewPlanProvider(PlanProvider provider);
    void setVerticalPreviewIsLive(LiveTest test);
    void setStudioPlanProvider(TimedPlanProvider provider);
    void setOnProgramFrame(FrameSink sink);
    void setOnVerticalFrame(FrameSink sink);
    void setVcamSink(FrameSink sink);
    void setPresenterTick(PresenterTick tick);
    void setPresenterApply(PresenterApply apply);
    // Whether an output (a stream) takes the vertical program; absent, none does.
    void setVerticalOutputIsLive(LiveTest test);
    void setDrawProbe(DrawProbe probe);

    // A monitor's claim on a canvas, held for the monitor's life (main thread). A view showing
    // thumbnails watches `EngineCanvas::thumbnail` with the long side of its largest tile as a
    // square, whichever way its thumbnails stand: thumbnails are drawn at the largest such side,
    // never above 480×270 (270×480), and at that full size while no view says.
    std::unique_ptr<MonitorDemand::Watch> watchCanvas(EngineCanvas canvas);
    // The next frame of `canvas` drawn at canvas size, handed to `deliver` on the render thread
    // (null when its plan is empty or no buffer could be had); it is also published.
    void requestFullSizeFrame(EngineCanvas canvas, FrameSink deliver);
    // Whether the canvas's last plan had layers (false before the first tick).
    bool hasLayers(EngineCanvas canvas) const;

    // Starts the frame clock; a second call does nothing.
    void start();

    // 1920×1080, 2560×1440 or 3840×2160. A new size empties the published program and preview
    // until the next tick renders them at that size.
    void setCanvasSize(int width, int height);
    std::pair<int, int> canvasSize() const;

    void addSource(std::shared_ptr<BaseSource> source);
    void removeSource(const std::string& sourceID);
    PixelBufferRef latestFrame(const std::string& sourceID) const;
    std::optional<std::pair<double, double>> sourceSize(const std::string& sourceID) const;

    void setAuxScenes(std::unordered_map<Uuid, MixerScene> scenes);
    void setVerticalAuxScenes(std::unordered_map<Uuid, MixerScene> scenes);
    PixelBufferRef thumbnail(const Uuid& sceneID) const;

    PixelBufferRef programPixelBuffer() const;
    PixelBufferRef previewPixelBuffer() const;
    PixelBufferRef verticalPixelBuffer() const;
    PixelBufferRef verticalPreviewPixelBuffer() const;
    PixelBufferRef studioPixelBuffer() const;

    // Program frames delivered per second over the last full second; 0 until one second has
    // passed.
    double measuredFPS() const { return measuredFPS_.load(std::memory_order_relaxed); }
    int tickCount() const { return tickCount_.load(std::memory_order_relaxed); }

    // The filter renderer, made on first use (also used by the looks browser).
    VideoFilterRenderer& videoFilterRenderer();

    // The frame clock's callback: renders a tick unless the last one was under 1/61 s ago or a
    // tick is still running.
    void displayLinkFired(double now);

    // The program frame as the virtual camera takes it: 1920×1080 buffers unchanged, others
    // scaled on the GPU into a new buffer, or the black 1920×1080 frame when none can be had.
    PixelBufferRef downscaleForVirtualCamera(const PixelBufferRef& frame);

  private:
    struct Hooks;
    struct Tick;
    using SourceTable = std::unordered_map<std::string, std::shared_ptr<BaseSource>>;
    using SceneMap = std::unordered_map<Uuid, MixerScene>;
    // A render-thread pool of one size, remade when the size changes.
    struct SizedPool {
        std::optional<GpuPixelBufferPoolRef> pool;
        int width = 0;
        int height = 0;
    };
    // The canvases only monitors take unless a full-size frame is asked for.
    struct MonitorCanvas {
        EngineCanvas canvas;
        PixelBufferRef CompositorEngine::*slot;
        SizedPool pool;
    };

    void updateHooks(const std::function<void(Hooks&)>& change);
    void renderTick(double now);
    // Renders an output canvas (program, vertical) and publishes it for its monitor; null when
    // the pool had no free buffer, and the outputs then skip the tick.
    PixelBufferRef renderOutputCanvas(const RenderPlan& plan, GpuPixelBufferPool* pool,
                                      const SourceTable& sources, GpuCompositor& compositor,
                                      PixelBufferRef CompositorEngine::*slot);
    PixelBufferRef renderPlanToBuffer(EngineCanvas canvas, const RenderPlan& plan,
                                      GpuPixelBufferPool* pool, const SourceTable& sources,
                                      GpuCompositor& compositor);
    // Draws a canvas for its consumers: at full size into `fullPool` when `fullSize`, else at its
    // monitors' size when one shows it and the budget lets it; `shared` is the frame of an equal
    // plan already drawn this tick.
    void renderForConsumers(const Tick& t, MonitorCanvas& target, const RenderPlan& plan,
                            const PixelBufferRef& shared, bool fullSize,
                            GpuPixelBufferPool* fullPool, GpuCompositor& compositor,
                            PixelBufferRef& frame);
    void deliverFullSize(const Tick& t, EngineCanvas canvas, const PixelBufferRef& frame);
    // The frame-rate meter, counting program frames delivered.
    void countDeliveredFrame(double now);
    void feedSegmenters(const RenderPlan& plan, const SourceTable& sources);
    void renderThumbnails(int tick, const SourceTable& sources);
    GpuPixelBufferPoolRef sizedPool(SizedPool& slot, int width, int height);
    GpuPixelBufferPoolRef framePool(std::optional<GpuPixelBufferPoolRef>& slot, int width,
                                    int height);
    PixelBufferRef blackFrame(int width, int height);
    void publish(PixelBufferRef CompositorEngine::*slot, PixelBufferRef buffer);
    // Publishes a canvas's frame; a canvas with something to draw but no free buffer (every one
    // still held by an output) keeps its last picture rather than going black.
    void publishDrawn(PixelBufferRef CompositorEngine::*slot, const RenderPlan& plan,
                      PixelBufferRef frame);
    PixelBufferRef read(PixelBufferRef CompositorEngine::*slot) const;

    GpuContext& context_;
    const HostClock& clock_;
    std::unique_ptr<GpuCompositor> compositor_;
    std::unique_ptr<GpuCompositor> verticalCompositor_;
    SegmenterFactory segmenterFactory_;
    std::once_flag filterRendererOnce_;
    std::unique_ptr<VideoFilterRenderer> videoFilterRenderer_;

    mutable std::mutex lock_;
    std::shared_ptr<const Hooks> hooks_;                                // guarded by lock_
    SourceTable sources_;                                               // guarded by lock_
    int canvasWidth_ = 1920;                                            // guarded by lock_
    int canvasHeight_ = 1080;                                           // guarded by lock_
    std::optional<GpuPixelBufferPoolRef> programPool_;                  // guarded by lock_
    std::optional<GpuPixelBufferPoolRef> previewPool_;                  // guarded by lock_
    PixelBufferRef programPixelBuffer_;                                 // guarded by lock_
    PixelBufferRef previewPixelBuffer_;                                 // guarded by lock_
    PixelBufferRef verticalPixelBuffer_;                                // guarded by lock_
    PixelBufferRef verticalPreviewPixelBuffer_;                         // guarded by lock_
    PixelBufferRef studioPixelBuffer_;                                  // guarded by lock_
    std::shared_ptr<const SceneMap> auxScenes_;                         // guarded by lock_
    std::shared_ptr<const SceneMap> verticalAuxScenes_;                 // guarded by lock_
    std::unordered_map<Uuid, PixelBufferRef> auxBuffers_;               // guarded by lock_
    std::vector<std::pair<EngineCanvas, FrameSink>> fullSizeRequests_;  // guarded by lock_
    const std::shared_ptr<MonitorDemand> monitors_ = MonitorDemand::create();
    std::atomic<bool> hasLayers_[5] = {};

    // Render thread only.
    std::atomic<bool> ticking_{false};        // set for a whole tick, so ticks never overlap
    std::shared_ptr<const Hooks> tickHooks_;  // those of the running tick
    std::unordered_map<std::string, std::unique_ptr<SegmentationProcessor>> segmenters_;
    std::optional<GpuPixelBufferPoolRef> verticalPool_;
    std::optional<GpuPixelBufferPoolRef> verticalPreviewPool_;
    std::optional<GpuPixelBufferPoolRef> studioPool_;
    MonitorCanvas previewMonitor_{
        EngineCanvas::preview, &CompositorEngine::previewPixelBuffer_, {}};
    MonitorCanvas verticalMonitor_{
        EngineCanvas::vertical, &CompositorEngine::verticalPixelBuffer_, {}};
    MonitorCanvas verticalPreviewMonitor_{
        EngineCanvas::verticalPreview, &CompositorEngine::verticalPreviewPixelBuffer_, {}};
    MonitorCanvas studioMonitor_{EngineCanvas::studio, &CompositorEngine::studioPixelBuffer_, {}};
    SizedPool auxPool_;
    SizedPool verticalAuxPool_;
    FrameBudget budget_;
    ReducedPictureCache reducedPictures_;
    std::optional<GpuPixelBufferPoolRef> vcamPool_;
    std::unordered_map<std::uint64_t, PixelBufferRef> blackFrames_;
    double lastRenderTime_ = 0;
    int fpsCount_ = 0;
    double fpsWindowStart_ = 0;
    std::atomic<double> measuredFPS_{0};
    std::atomic<int> tickCount_{0};

    std::unique_ptr<FrameClock> frameClock_;  // last: stopped first on destruction
    bool started_ = false;                    // main thread
};

}  // namespace qm
