#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/Geometry.h"
#include "base/Settings.h"
#include "control/presenter/InkStroke.h"
#include "scene/RenderPlan.h"

namespace qm {

class InkStore;

// Presenter mode's state and zoom. The published fields are read and written on the main thread
// and announced through `changed`; the compositor's render thread calls `tick` and `apply`,
// which use only the six render fields below, guarded by `lock_`. Commands change the target
// values; only `tick` moves the current values towards them. The engine lock and the ink
// store's lock are never held together.
class PresenterEngine : public QObject {
    Q_OBJECT
  public:
    enum class Mode { idle, zoomInteract, pen, highlighter, laser, arrow, rect, spotlight };

    static constexpr std::string_view kFollowKey = "Quillmarrow.presenterFollow";
    static constexpr double kStepOut = 0.7046880897187134;  // e^-0.35
    static constexpr double kStepIn = 1.4190675485932571;   // e^0.35
    // Target factors up to this count as the full frame.
    static constexpr double kZoomedAbove = 1.001;

    PresenterEngine() = default;

    // Main thread: published state.
    bool barVisible() const { return barVisible_; }
    void setBarVisible(bool visible);
    Mode mode() const { return mode_; }
    void setMode(Mode mode);
    const std::optional<std::string>& targetSourceID() const { return targetSourceID_; }
    const std::optional<std::uint32_t>& targetDisplayID() const { return targetDisplayID_; }
    const std::optional<std::string>& targetName() const { return targetName_; }
    const InkColor& inkColor() const { return inkColor_; }
    void setInkColor(const InkColor& color);
    int inkWidthIndex() const { return inkWidthIndex_; }
    void setInkWidthIndex(int index);

    void setInkStore(std::shared_ptr<InkStore> store) { inkStore_ = std::move(store); }
    const std::shared_ptr<InkStore>& inkStore() const { return inkStore_; }
    std::string inkSourceID() const { return "presenter:ink"; }

    // The stroke tool of a drawing mode (pen ... rect); nullopt for the others.
    static std::optional<InkStroke::Tool> toolOf(Mode mode);
    // The tool's width times the multiplier of `inkWidthIndex` (clamped to 0...2).
    double inkWidth(InkStroke::Tool tool) const;
    // True when the key is missing or not a Boolean.
    static bool followEnabled(const Settings& settings);

    void setTarget(std::optional<std::string> sourceID, std::optional<std::uint32_t> displayID,
                   std::optional<std::string> name);

    // Render thread.
    void tick(double hostTime);
    RenderPlan apply(RenderPlan plan) const;

    // Zoom commands (any thread; each takes the lock).
    std::optional<Rect> zoomRect() const;
    void zoom(std::optional<Point> anchor, double logStep);
    void stepZoom(double multiplier);
    void resetZoom();
    // Zooms to 2× around the current centre unless already zoomed; announces only a change.
    void zoomToDoubleIfFull();
    bool isZoomed() const;
    void pan(double dx, double dy);
    void punchIn(Point point);
    void follow(Point pointer);

    struct ZoomState {
        double currentFactor, targetFactor;
        Point currentCenter, targetCenter;
    };
    ZoomState zoomState() const;

  signals:
    void changed();

  private:
    static std::optional<Rect> window(double factor, Point center);

    bool barVisible_ = false;
    Mode mode_ = Mode::idle;
    std::optional<std::string> targetSourceID_;
    std::optional<std::uint32_t> targetDisplayID_;
    std::optional<std::string> targetName_;
    InkColor inkColor_{0.18, 0.82, 0.75};
    int inkWidthIndex_ = 1;
    std::shared_ptr<InkStore> inkStore_;

    mutable std::mutex lock_;
    std::optional<std::string> renderTargetID_;  // guarded by lock_
    double currentFactor_ = 1.0;                 // guarded by lock_
    double targetFactor_ = 1.0;                  // guarded by lock_
    Point currentCenter_{0.5, 0.5};              // guarded by lock_
    Point targetCenter_{0.5, 0.5};               // guarded by lock_
    double lastTick_ = 0;                        // guarded by lock_
};

}  // namespace qm
