/*
 * Holds which source is presented and eases a zoom onto it, then rewrites the render plan so that
 * the source appears magnified with ink on top. Commands set a target factor and centre, tick()
 * eases the current pair towards them, and window() turns that pair into the visible rectangle for
 * zoomRect() and apply(). The target's ID is kept twice, once for main-thread readers and once
 * under the lock for the render thread. Methods that both lock and emit release the lock first,
 * because a directly connected slot may call back into a method that takes it.
 */
#include "control/presenter/PresenterEngine.h"

#include <algorithm>
#include <cmath>

#include "control/presenter/InkStore.h"

namespace qm {

namespace {

constexpr double kMinFactor = 1.0;
constexpr double kMaxFactor = 8.0;

double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

}  // namespace

// Like the other setters, this emits even when the value is unchanged, so a slot that answers
// `changed` by calling it every time would recurse.
void PresenterEngine::setBarVisible(bool visible) {
    barVisible_ = visible;
    emit changed();
}

void PresenterEngine::setMode(Mode mode) {
    mode_ = mode;
    emit changed();
}

void PresenterEngine::setInkColor(const InkColor& color) {
    inkColor_ = color;
    emit changed();
}

void PresenterEngine::setInkWidthIndex(int index) {
    inkWidthIndex_ = index;
    emit changed();
}

std::optional<InkStroke::Tool> PresenterEngine::toolOf(Mode mode) {
    switch (mode) {
        case Mode::pen:
            return InkStroke::Tool::pen;
        case Mode::highlighter:
            return InkStroke::Tool::highlighter;
        case Mode::laser:
            return InkStroke::Tool::laser;
        case Mode::arrow:
            return InkStroke::Tool::arrow;
        case Mode::rect:
            return InkStroke::Tool::rect;
        default:
            return std::nullopt;
    }
}

double PresenterEngine::inkWidth(InkStroke::Tool tool) const {
    // Indexed by the numeric value of InkStroke::Tool, so the order must match that enum: pen,
    // highlighter, laser, arrow, rect.
    static constexpr double kToolWidths[] = {0.006, 0.026, 0.008, 0.007, 0.007};
    static constexpr double kMultipliers[] = {0.6, 1.0, 1.8};
    // A highlighter at index 2 gives 0.026 * 1.8 = 0.0468 of the frame height.
    return kToolWidths[static_cast<int>(tool)] * kMultipliers[std::clamp(inkWidthIndex_, 0, 2)];
}

bool PresenterEngine::followEnabled(const Settings& settings) {
    return settings.boolValue(kFollowKey).value_or(true);
}

void PresenterEngine::setTarget(std::optional<std::string> sourceID,
                                std::optional<std::uint32_t> displayID,
                                std::optional<std::string> name) {
    // The copy has to come before the move into renderTargetID_ below, which empties the
    // parameter.
    targetSourceID_ = sourceID;
    targetDisplayID_ = displayID;
    targetName_ = std::move(name);
    {
        std::lock_guard guard(lock_);
        renderTargetID_ = std::move(sourceID);
        // Without a target both factors drop to 1 at once, so a later target does not start
        // part-way through an old zoom.
        if (!renderTargetID_) targetFactor_ = currentFactor_ = 1.0;
    }
    emit changed();
}

void PresenterEngine::tick(double now) {
    std::lock_guard guard(lock_);
    // Before the first tick there is no earlier time to measure from, and dt would be the whole
    // host time.
    const bool first = lastTick_ == 0;
    const double dt = now - lastTick_;
    lastTick_ = now;
    // The share of the remaining distance depends on elapsed time, not on the frame rate: two
    // ticks of 0.05 s cover as much as one of 0.1 s, about 63 %.
    double a = 1 - std::exp(-10 * dt);
    // After a stall the share stays at its 0.1 s value, 1 - e^-1, so the picture does not jump to
    // the target.
    if (dt > 0.1) a = 0.6321205588285577;
    // The first tick takes the share of a 1/60 s step, 1 - e^(-1/6). It comes last so that it
    // overrides the stall case.
    if (first) a = 0.15351827510938587;
    currentFactor_ += (targetFactor_ - currentFactor_) * a;
    currentCenter_.x += (targetCenter_.x - currentCenter_.x) * a;
    currentCenter_.y += (targetCenter_.y - currentCenter_.y) * a;
    // Easing alone never quite arrives; the snap ends it, and lets a zoom-out reach exactly 1,
    // where window() returns nothing.
    if (std::abs(currentFactor_ - targetFactor_) < 0.002) currentFactor_ = targetFactor_;
}

// The side is 1 / factor on both axes, which keeps the source's proportions. The origin is clamped
// to stay in the frame: factor 2 around 0.9 would start at 0.65 and is moved back to 0.5.
std::optional<Rect> PresenterEngine::window(double factor, Point center) {
    if (factor <= kZoomedAbove) return std::nullopt;
    const double w = 1 / factor;
    auto origin = [w](double c) {
        double o = c - w / 2;
        if (o <= 0) o = 0;
        if (o > 1 - w) o = 1 - w;
        return o;
    };
    return Rect{{origin(center.x), origin(center.y)}, {w, w}};
}

std::optional<Rect> PresenterEngine::zoomRect() const {
    std::lock_guard guard(lock_);
    return window(currentFactor_, currentCenter_);
}

RenderPlan PresenterEngine::apply(RenderPlan plan) const {
    std::optional<std::string> target;
    std::optional<Rect> zoomWindow;
    {
        // Target and window are read in one locked step so that they match, and the lock is gone
        // before the ink store is asked.
        std::lock_guard guard(lock_);
        target = renderTargetID_;
        zoomWindow = window(currentFactor_, currentCenter_);
    }
    if (!target) return plan;
    const bool ink = inkStore_ && inkStore_->hasInk();
    if (!zoomWindow && !ink) return plan;

    std::vector<std::size_t> inkAfter;
    for (std::size_t i = 0; i < plan.layers.size(); ++i) {
        RenderLayer& layer = plan.layers[i];
        if (layer.sourceID != *target) continue;
        if (zoomWindow) {
            const Rect crop = layer.cropRect;
            // The window is relative to what the layer already shows, so it is scaled into the
            // existing crop: a crop from 0.25 of width 0.5 under a window from 0.5 of width 0.5
            // becomes 0.5 of width 0.25.
            layer.cropRect = {
                {crop.minX() + zoomWindow->minX() * crop.width(),
                 crop.minY() + zoomWindow->minY() * crop.height()},
                {crop.width() * zoomWindow->width(), crop.height() * zoomWindow->height()}};
        }
        if (ink) inkAfter.push_back(i);
    }
    // Going backwards keeps the stored indexes valid: with targets at 0 and 2, inserting at 3
    // first leaves layer 0 where it was.
    for (auto at = inkAfter.rbegin(); at != inkAfter.rend(); ++at) {
        // Copied after the zoom crop was applied, so the ink shares the source's placement and
        // magnification; the effects are then cleared.
        RenderLayer inkLayer = plan.layers[*at];
        inkLayer.sourceID = inkSourceID();
        inkLayer.videoFilters.clear();
        inkLayer.keyMode = KeyMode::none;
        inkLayer.borderWidth = 0;
        inkLayer.shadowOpacity = 0;
        inkLayer.backgroundBlur = 0;
        plan.layers.insert(plan.layers.begin() + std::ptrdiff_t(*at + 1), std::move(inkLayer));
    }
    return plan;
}

void PresenterEngine::zoom(std::optional<Point> anchor, double logStep) {
    std::lock_guard guard(lock_);
    const double t = targetFactor_;
    const double n = std::clamp(std::exp(logStep) * t, kMinFactor, kMaxFactor);
    if (anchor && n > kZoomedAbove && t > 0) {
        // This equals 1 - t / n and keeps the anchor still on screen. From 1 to 2 with anchor 0.8
        // and centre 0.5, k is 0.5 and the centre becomes 0.65; the window 0.4 to 0.9 still shows
        // 0.8 at 80 %.
        const double k = (1 / t - 1 / n) * t;
        targetCenter_.x += (anchor->x - targetCenter_.x) * k;
        targetCenter_.y += (anchor->y - targetCenter_.y) * k;
    }
    targetFactor_ = n;
    if (n <= kZoomedAbove) targetCenter_ = {0.5, 0.5};
}

void PresenterEngine::stepZoom(double multiplier) {
    std::lock_guard guard(lock_);
    targetFactor_ = std::clamp(targetFactor_ * multiplier, kMinFactor, kMaxFactor);
    // Back at the full frame the centre is reset, so the next zoom without an anchor starts from
    // the middle.
    if (targetFactor_ <= kZoomedAbove) targetCenter_ = {0.5, 0.5};
}

void PresenterEngine::resetZoom() {
    {
        std::lock_guard guard(lock_);
        targetFactor_ = 1;
        targetCenter_ = {0.5, 0.5};
    }
    emit changed();
}

void PresenterEngine::zoomToDoubleIfFull() {
    {
        std::lock_guard guard(lock_);
        if (targetFactor_ > kZoomedAbove) return;
        targetFactor_ = 2.0;
    }
    emit changed();
}

bool PresenterEngine::isZoomed() const {
    std::lock_guard guard(lock_);
    // Tests the target, so the answer changes with the command, before the picture has eased
    // there.
    return targetFactor_ > kZoomedAbove;
}

void PresenterEngine::pan(double dx, double dy) {
    std::lock_guard guard(lock_);
    if (targetFactor_ <= 1.0) return;
    // The offset is divided by the factor to match the magnified picture: at 2x, a dx of 0.1 moves
    // the centre by 0.05, in the opposite direction.
    targetCenter_.x = clamp01(targetCenter_.x - dx / targetFactor_);
    targetCenter_.y = clamp01(targetCenter_.y - dy / targetFactor_);
}

void PresenterEngine::punchIn(Point point) {
    std::lock_guard guard(lock_);
    targetCenter_ = point;
    if (targetFactor_ <= kZoomedAbove) targetFactor_ = 2.0;
}

// Moves the centre only as far as needed to keep the pointer 22 % of the window away from its
// edges. At 2x around 0.5 the quiet band is 0.36 to 0.64, so a pointer at 0.7 shifts the centre to
// 0.56.
void PresenterEngine::follow(Point p) {
    std::lock_guard guard(lock_);
    if (targetFactor_ <= kZoomedAbove) return;
    const double w = 1 / targetFactor_;
    const double half = w / 2;
    const double margin = 0.22 * w;
    auto keep = [&](double c, double pointer) {
        const double low = c - half + margin;
        const double high = c + half - margin;
        if (pointer < low)
            c -= low - pointer;
        else if (pointer > high)
            c += pointer - high;
        return clamp01(c);
    };
    targetCenter_ = {keep(targetCenter_.x, p.x), keep(targetCenter_.y, p.y)};
}

PresenterEngine::ZoomState PresenterEngine::zoomState() const {
    std::lock_guard guard(lock_);
    return {currentFactor_, targetFactor_, currentCenter_, targetCenter_};
}

}  // namespace qm
