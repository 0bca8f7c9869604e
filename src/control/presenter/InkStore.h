#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "control/presenter/InkStroke.h"

namespace qm {

// The operator's ink: committed strokes, the stroke being drawn and the spotlight. Shared by the
// annotation source (its render queue), the presenter engine (the render thread) and the overlay
// (the main thread); every operation takes `lock_` for its whole body. `version` counts changes
// (wrapping) and, like `fadeAfter`, can be read without the lock. Never stored on disk.
class InkStore {
  public:
    void beginStroke(InkStroke stroke);
    void addPoint(const InkPoint& point);
    void moveEndPoint(const InkPoint& point);
    void commitDraft(double hostTime);
    void undo();
    void clear();

    // Drops expired strokes, then returns the committed strokes followed by the draft.
    std::vector<InkStroke> liveStrokes(double now);
    bool hasInk() const;
    // Whether a frame rendered now could differ from one rendered at the same version earlier.
    bool animates(double now) const;

    double fadeAfter() const { return fadeAfter_.load(std::memory_order_acquire); }
    void setFadeAfter(double seconds);
    std::optional<InkSpotlight> spotlight() const;
    void setSpotlight(std::optional<InkSpotlight> spotlight);
    std::uint64_t version() const { return version_.load(std::memory_order_acquire); }

    // The alpha of a stroke at `now`: below 1 while a finished stroke fades.
    static double fadeAlpha(const InkStroke& stroke, double fadeAfter, double now);

  private:
    void changed() { version_.fetch_add(1, std::memory_order_acq_rel); }

    mutable std::mutex lock_;
    std::vector<InkStroke> strokes_;         // guarded by lock_
    std::optional<InkStroke> draft_;         // guarded by lock_
    std::optional<InkSpotlight> spotlight_;  // guarded by lock_
    std::atomic<double> fadeAfter_{0};       // written under lock_
    std::atomic<std::uint64_t> version_{0};  // written under lock_
};

}  // namespace qm
