#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace qm {

// The canvases the compositor engine draws each tick.
enum class EngineCanvas { program, preview, vertical, verticalPreview, studio, thumbnail };

// Which monitors show each canvas, and at what size. A monitor holds a `Watch` while it exists
// and tells it the size it shows its canvas at in device pixels (empty while hidden or
// minimised); the engine draws a canvas that only monitors take at the largest of those sizes.
//
// Threads: watches are made and sized on the main thread; the render thread reads the sizes.
// `lock_` guards `shown_`.
class MonitorDemand : public std::enable_shared_from_this<MonitorDemand> {
  public:
    class Watch {
      public:
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
        // The monitor's picture area in device pixels; 0×0 while it is not seen.
        void setShownSize(int width, int height);

      private:
        friend class MonitorDemand;
        Watch(std::weak_ptr<MonitorDemand> demand, EngineCanvas canvas, int id)
            : demand_(std::move(demand)), canvas_(canvas), id_(id) {}
        std::weak_ptr<MonitorDemand> demand_;
        EngineCanvas canvas_;
        int id_;
    };

    static std::shared_ptr<MonitorDemand> create();

    std::unique_ptr<Watch> watch(EngineCanvas canvas);

    // The size to draw a `width`×`height` canvas at for its monitors: the canvas fitted, aspect
    // kept, into the largest monitor showing it, never above the canvas size; none while no
    // monitor shows it.
    std::optional<std::pair<int, int>> drawnSize(EngineCanvas canvas, int width, int height) const;

  private:
    MonitorDemand() = default;
    void setShown(EngineCanvas canvas, int id, std::pair<int, int> size);
    void remove(EngineCanvas canvas, int id);

    mutable std::mutex lock_;
    std::map<std::pair<EngineCanvas, int>, std::pair<int, int>> shown_;  // guarded by lock_
    int nextID_ = 0;                                                     // guarded by lock_
};

}  // namespace qm
