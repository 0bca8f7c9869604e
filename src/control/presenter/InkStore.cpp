/*
 * Keeps the ink through its life: a stroke grows as the draft, is committed with an end time, and
 * is dropped once it has faded. Edits raise the version so a renderer can skip unchanged frames,
 * while `animates` covers changes that come from time alone. Expired strokes are removed when the
 * live ones are fetched, not by a timer.
 */
#include "control/presenter/InkStore.h"

#include <algorithm>

namespace qm {

namespace {

constexpr double kLaserLife = 1.4;
constexpr double kFadeSeconds = 2.0;

bool expired(const InkStroke& stroke, double fadeAfter, double now) {
    if (stroke.tool == InkStroke::Tool::laser) {
        return stroke.points.empty() || now - stroke.points.back().t > kLaserLife;
    }
    // With fadeAfter 5 and a stroke ended at 10, it fades from 15 to 17 and is dropped after 17. A
    // fadeAfter of 0 keeps strokes for good.
    return fadeAfter > 0 && stroke.endedAt && now - *stroke.endedAt > fadeAfter + kFadeSeconds;
}

}  // namespace

void InkStore::beginStroke(InkStroke stroke) {
    std::lock_guard guard(lock_);
    // An uncommitted draft is replaced, not kept.
    draft_ = std::move(stroke);
    changed();
}

void InkStore::addPoint(const InkPoint& point) {
    std::lock_guard guard(lock_);
    if (draft_) draft_->points.push_back(point);
    changed();
}

void InkStore::moveEndPoint(const InkPoint& point) {
    std::lock_guard guard(lock_);
    if (!draft_) return;
    // Keeps a stroke begun with one point at two: the start stays and the end follows the pointer.
    if (draft_->points.size() < 2) {
        draft_->points.push_back(point);
    } else {
        draft_->points.back() = point;
    }
    changed();
}

void InkStore::commitDraft(double hostTime) {
    std::lock_guard guard(lock_);
    if (draft_) {
        draft_->endedAt = hostTime;
        strokes_.push_back(std::move(*draft_));
    }
    // Needed even after the move: a moved-from optional still counts as set.
    draft_.reset();
    changed();
}

void InkStore::undo() {
    std::lock_guard guard(lock_);
    // A draft counts as the latest stroke, so undo during drawing leaves committed ones alone.
    if (draft_) {
        draft_.reset();
    } else if (!strokes_.empty()) {
        strokes_.pop_back();
    }
    changed();
}

void InkStore::clear() {
    std::lock_guard guard(lock_);
    strokes_.clear();
    draft_.reset();
    changed();
}

std::vector<InkStroke> InkStore::liveStrokes(double now) {
    std::lock_guard guard(lock_);
    // Read through the atomic. Calling a method here that takes `lock_` would deadlock, as the
    // mutex is not recursive.
    const double fade = fadeAfter();
    std::erase_if(strokes_, [&](const InkStroke& s) { return expired(s, fade, now); });
    // Copied so the caller can draw without holding the lock. The draft is added without an expiry
    // test.
    std::vector<InkStroke> live = strokes_;
    if (draft_) live.push_back(*draft_);
    return live;
}

bool InkStore::hasInk() const {
    std::lock_guard guard(lock_);
    return !strokes_.empty() || draft_ || spotlight_;
}

bool InkStore::animates(double now) const {
    std::lock_guard guard(lock_);
    const double fade = fadeAfter();
    // Starts one second before the fade and stays true until `liveStrokes` drops the stroke, so
    // one more frame is rendered without it.
    const bool strokeAnimates = std::any_of(strokes_.begin(), strokes_.end(), [&](const auto& s) {
        return s.tool == InkStroke::Tool::laser ||
               (s.endedAt && fade > 0 && now - *s.endedAt > fade - 1.0);
    });
    return strokeAnimates || (draft_ && draft_->tool == InkStroke::Tool::laser);
}

void InkStore::setFadeAfter(double seconds) {
    std::lock_guard guard(lock_);
    fadeAfter_.store(seconds, std::memory_order_release);
    changed();
}

std::optional<InkSpotlight> InkStore::spotlight() const {
    std::lock_guard guard(lock_);
    return spotlight_;
}

void InkStore::setSpotlight(std::optional<InkSpotlight> spotlight) {
    std::lock_guard guard(lock_);
    spotlight_ = spotlight;
    changed();
}

double InkStore::fadeAlpha(const InkStroke& stroke, double fadeAfter, double now) {
    if (stroke.tool == InkStroke::Tool::laser || !stroke.endedAt || fadeAfter <= 0) return 1;
    const double age = now - *stroke.endedAt;
    if (age <= fadeAfter) return 1;
    // The slope 0.5 is 1 / kFadeSeconds, so both must change together. With fadeAfter 5, age 6
    // gives 0.5 and age 7 gives 0.
    return std::max(0.0, 1 - 0.5 * (age - fadeAfter));
}

}  // namespace qm
