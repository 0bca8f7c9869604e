/*
 * Keeps a table of the size each monitor shows its canvas at, and derives from it the size a
 * canvas is drawn at. A watch adds its entry when made, updates it through `setShownSize` and
 * erases it on destruction. Reads and writes of the table take the same lock, as they may come
 * from different threads.
 */
#include "render/MonitorDemand.h"

#include <algorithm>
#include <cmath>

namespace qm {

MonitorDemand::Watch::~Watch() {
    // The weak reference lets a watch outlive the demand; there is then no entry left to remove.
    if (auto demand = demand_.lock()) demand->remove(canvas_, id_);
}

void MonitorDemand::Watch::setShownSize(int width, int height) {
    if (auto demand = demand_.lock()) {
        demand->setShown(canvas_, id_, {std::max(width, 0), std::max(height, 0)});
    }
}

std::shared_ptr<MonitorDemand> MonitorDemand::create() {
    return std::shared_ptr<MonitorDemand>(new MonitorDemand);
}

std::unique_ptr<MonitorDemand::Watch> MonitorDemand::watch(EngineCanvas canvas) {
    std::lock_guard guard(lock_);
    const int id = nextID_++;
    shown_[{canvas, id}] = {0, 0};
    return std::unique_ptr<Watch>(new Watch(weak_from_this(), canvas, id));
}

void MonitorDemand::setShown(EngineCanvas canvas, int id, std::pair<int, int> size) {
    std::lock_guard guard(lock_);
    auto it = shown_.find({canvas, id});
    if (it != shown_.end()) it->second = size;
}

void MonitorDemand::remove(EngineCanvas canvas, int id) {
    std::lock_guard guard(lock_);
    shown_.erase({canvas, id});
}

std::optional<std::pair<int, int>> MonitorDemand::drawnSize(EngineCanvas canvas, int width,
                                                            int height) const {
    if (width <= 0 || height <= 0) return std::nullopt;
    double scale = 0;
    {
        std::lock_guard guard(lock_);
        // Keys sort by canvas and then id, and ids count up from 0, so this starts at the canvas's
        // first entry.
        for (auto it = shown_.lower_bound({canvas, 0});
             it != shown_.end() && it->first.first == canvas; ++it) {
            const auto [shownWidth, shownHeight] = it->second;
            if (shownWidth <= 0 || shownHeight <= 0) continue;
            // The smaller ratio fits the whole canvas: 1920×1080 shown in 960×600 gives min(0.5,
            // 0.556), so 960×540.
            scale = std::max(scale, std::min(static_cast<double>(shownWidth) / width,
                                             static_cast<double>(shownHeight) / height));
        }
    }
    if (scale <= 0) return std::nullopt;
    scale = std::min(scale, 1.0);
    return std::pair{std::max(1, static_cast<int>(std::lround(width * scale))),
                     std::max(1, static_cast<int>(std::lround(height * scale)))};
}

}  // namespace qm
