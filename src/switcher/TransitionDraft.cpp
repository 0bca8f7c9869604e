/*
 * Holds a transition being edited as tracks of stages measured in seconds, and converts it to and
 * from a CustomTransition, whose keyframe times are fractions of its duration. Building writes one
 * keyframe on arrival at a stage and a second one when the stage holds. Loading reverses this by
 * merging neighbouring keyframes of equal pose into one stage. Edits work on a copy of the tracks
 * and go through setTracks, which refuses values that are not finite and then keeps the old list.
 */
#include "switcher/TransitionDraft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "scene/FiniteValues.h"
#include "switcher/KeyframeSampling.h"
#include "switcher/SwitcherEngine.h"

namespace qm {

namespace {

constexpr double kPoseTolerance = 0.001;
// In seconds, unlike the pose tolerance above, which applies to geometry and opacity.
constexpr double kHoldMatchTolerance = 0.03;
constexpr double kDefaultTravel = 0.5;

BuilderStage stage(double hold, double toNext, Keyframe k) {
    BuilderStage s;
    s.hold = hold;
    s.toNext = toNext;
    s.k = k;
    return s;
}

Keyframe pose(double scale, double opacity) {
    Keyframe k;
    k.scale = scale;
    k.opacity = opacity;
    return k;
}

// Two keyframes show the same pose when their geometry and opacity agree closely and their 3D
// turn exactly.
bool samePose(const TransitionKeyframe& a, const TransitionKeyframe& b) {
    const auto close = [](double x, double y) { return std::abs(x - y) < kPoseTolerance; };
    return close(a.state.center.x, b.state.center.x) && close(a.state.center.y, b.state.center.y) &&
           close(a.state.size.width, b.state.size.width) &&
           close(a.state.size.height, b.state.size.height) &&
           close(a.state.rotation, b.state.rotation) && close(a.state.opacity, b.state.opacity) &&
           a.yawDeg == b.yawDeg && a.pitchDeg == b.pitchDeg;
}

// The builder has a single scale, so the longer side of the box stands for it: 0.8 by 0.45 gives
// 0.8. Rotation turns from radians to degrees here, and stageLayer turns it back.
Keyframe poseOf(const TransitionKeyframe& keyframe) {
    const LayerState& s = keyframe.state;
    return Keyframe{std::max(s.size.width, s.size.height),
                    s.center.x,
                    s.center.y,
                    s.rotation * 180 / std::numbers::pi,
                    keyframe.yawDeg,
                    keyframe.pitchDeg,
                    s.opacity};
}

// Rebuilds stages from keyframes. With a duration of 2 and keyframes at 0, 0.25 and 1, the first
// two alike, the first stage holds 0.5 seconds and travels 1.5, and the second has no hold.
BuilderTrack loadTrack(const TransitionTrack& compiled, double duration) {
    const auto sorted = sortedByTime(compiled.keyframes);
    BuilderTrack track;
    track.sourceID = compiled.sourceID;
    double previousEnd = 0;
    for (std::size_t i = 0; i < sorted.size();) {
        // Each keyframe is compared with the first of its group and not with its neighbour, so a
        // slow drift of tiny steps does not merge into one hold.
        std::size_t j = i;
        while (j + 1 < sorted.size() && samePose(sorted[i], sorted[j + 1])) ++j;
        if (!track.stages.empty()) {
            // The travel time belongs to the stage before, and is known only once the next group's
            // start is reached.
            track.stages.back().toNext = std::max(0.0, duration * sorted[i].time - previousEnd);
        }
        BuilderStage s = stage(std::max(0.0, duration * (sorted[j].time - sorted[i].time)), 0,
                               poseOf(sorted[i]));
        // Keeps the full layer state, so that settings the builder does not show survive a load
        // and a build.
        s.base = sorted[i].state;
        track.stages.push_back(std::move(s));
        previousEnd = duration * sorted[j].time;
        i = j + 1;
    }
    // A track needs two stages to move between. A single stage gets a second one at full scale
    // half a second later, and an empty track first gets a small starting stage.
    if (track.stages.size() < 2) {
        if (track.stages.empty()) track.stages.push_back(stage(0, kDefaultTravel, pose(0.2, 1)));
        track.stages.front().toNext = kDefaultTravel;
        track.stages.push_back(stage(0, 0, pose(1.0, 1)));
    }
    track.selectedStageID = track.stages.front().id;
    // Background removal and key colour are read from the earliest keyframe alone and apply to the
    // whole track.
    if (!sorted.empty()) {
        const LayerState& first = sorted.front().state;
        track.removeBackground = first.keyMode == KeyMode::chroma;
        track.keyColor = {first.keyColor.r, first.keyColor.g, first.keyColor.b, 1};
    }
    return track;
}

}  // namespace

// A captured base is already fitted and filled; fitting its square box afresh keeps the source's
// aspect instead of stretching the picture to the canvas's.
LayerState TransitionDraft::stageLayer(const BuilderTrack& track, const BuilderStage& stage,
                                       std::size_t index, const SwitcherEngine& switcher) {
    // A stage loaded from a transition starts from its captured layer, a new one from a plain
    // layer of the track's source. The builder's values then overwrite position, size, rotation
    // and opacity.
    LayerState state = stage.base ? *stage.base : LayerState(track.sourceID);
    state.sourceID = track.sourceID;
    state.center = {stage.k.posX, stage.k.posY};
    state.size = {stage.k.scale, stage.k.scale};
    state.rotation = static_cast<float>(stage.k.rotationDeg * std::numbers::pi / 180);
    state.opacity = static_cast<float>(stage.k.opacity);
    // The track's index becomes the stacking order, so moving a track in the list changes which
    // one is in front.
    state.zOrder = static_cast<std::int64_t>(index);
    state.fill = false;
    return switcher.fillEquivalentLayer(state);
}

void TransitionDraft::setTracks(std::vector<BuilderTrack> tracks) {
    if (!acceptFinite("transition tracks", tracks)) return;
    assign(tracks_, std::move(tracks));
}
void TransitionDraft::setName(std::string name) { assign(name_, std::move(name)); }
void TransitionDraft::setCutPoint(double cutPoint) {
    if (acceptFinite("transition cut point", cutPoint)) assign(cutPoint_, cutPoint);
}
void TransitionDraft::setEditingID(std::optional<Uuid> id) { assign(editingID_, id); }
void TransitionDraft::setSounds(std::vector<TransitionSound> sounds) {
    if (!acceptFinite("transition sounds", sounds)) return;
    assign(sounds_, std::move(sounds));
}
// The signal goes out on every call, even when the token keeps its value.
void TransitionDraft::setRestageToken(int token) {
    assign(restageToken_, token);
    emit restageTokenChanged();
}

void TransitionDraft::setHold(std::optional<Uuid> trackID, std::optional<Uuid> stageID) {
    assign(holdTrackID_, trackID);
    assign(holdStageID_, stageID);
}

// The longest track sets the duration, with a lower limit that also covers a draft without tracks.
// Shorter tracks have their last keyframe before 1.
double TransitionDraft::totalDuration() const {
    double longest = kMinimumDuration;
    for (const auto& track : tracks_) longest = std::max(longest, track.length());
    return longest;
}

// A new track grows from scale 0.2 to 1.6 while fading out, over half a second.
Uuid TransitionDraft::addTrack(const std::string& sourceID) {
    BuilderTrack track;
    track.sourceID = sourceID;
    track.stages = {stage(0, kDefaultTravel, pose(0.2, 1)), stage(0, 0, pose(1.6, 0))};
    track.selectedStageID = track.stages.front().id;
    auto tracks = tracks_;
    tracks.push_back(track);
    setTracks(std::move(tracks));
    return track.id;
}

void TransitionDraft::removeTrack(const Uuid& id) {
    auto tracks = tracks_;
    std::erase_if(tracks, [&](const BuilderTrack& t) { return t.id == id; });
    setTracks(std::move(tracks));
    // The hold refers to a stage of this track, so it must go with it.
    if (holdTrackID_ == id) setHold(std::nullopt, std::nullopt);
}

// Swaps the track with the one at the offset; with offsets beyond one, the tracks between keep
// their places. A target outside the list is ignored, such as -1 from the first track.
void TransitionDraft::moveTrack(const Uuid& id, int offset) {
    auto it = std::find_if(tracks_.begin(), tracks_.end(),
                           [&](const BuilderTrack& t) { return t.id == id; });
    if (it == tracks_.end()) return;
    const auto index = it - tracks_.begin();
    const auto target = index + offset;
    if (target < 0 || target >= static_cast<std::ptrdiff_t>(tracks_.size())) return;
    auto tracks = tracks_;
    std::swap(tracks[static_cast<std::size_t>(index)], tracks[static_cast<std::size_t>(target)]);
    setTracks(std::move(tracks));
}

void TransitionDraft::reset() {
    setTracks({});
    setName("");
    setCutPoint(0.5);
    setEditingID(std::nullopt);
    setHold(std::nullopt, std::nullopt);
    setSounds({});
}

// Compiles the draft without changing it. The result's id is not set from editingID_, so the
// caller has to deal with identity.
CustomTransition TransitionDraft::build(const std::string& name,
                                        const SwitcherEngine& switcher) const {
    const double total = totalDuration();
    CustomTransition out;
    out.name = name.empty() ? "Transition" : name;
    out.duration = total;
    out.cutPoint = cutPoint_;
    out.sounds = sounds_;
    for (std::size_t n = 0; n < tracks_.size(); ++n) {
        const BuilderTrack& track = tracks_[n];
        TransitionTrack compiled;
        compiled.sourceID = track.sourceID;
        // t runs in seconds and is divided by the total for each keyframe. Stages with hold 0.5
        // and travel 0.5, then no hold, give keyframes at 0, 0.5 and 1 when the total is 1.
        double t = 0;
        const auto addKeyframe = [&](const BuilderStage& s) {
            compiled.keyframes.push_back(
                {t / total, stageLayer(track, s, n, switcher), s.k.yawDeg, s.k.pitchDeg});
        };
        for (std::size_t i = 0; i < track.stages.size(); ++i) {
            const BuilderStage& s = track.stages[i];
            addKeyframe(s);
            // Taken before the stage's own hold is added, so the transition stops on arrival at
            // the stage. load relies on this when it compares the hold with stage start times.
            if (holdTrackID_ == track.id && holdStageID_ == s.id) out.holdPoint = t / total;
            if (s.hold > 0) {
                t += s.hold;
                addKeyframe(s);
            }
            // The travel time of the last stage leads nowhere and is left out.
            if (i + 1 < track.stages.size()) t += s.toNext;
        }
        out.tracks.push_back(std::move(compiled));
    }
    return out;
}

void TransitionDraft::load(const CustomTransition& transition) {
    const double duration = transition.duration;
    setEditingID(transition.id);
    setName(transition.name);
    setCutPoint(transition.cutPoint);
    setSounds(transition.sounds);
    // The old hold names a stage of the tracks about to be replaced. It stays empty if no stage
    // matches below.
    setHold(std::nullopt, std::nullopt);
    std::vector<BuilderTrack> tracks;
    for (const auto& track : transition.tracks) tracks.push_back(loadTrack(track, duration));
    setTracks(std::move(tracks));
    if (!transition.holdPoint) return;
    const double holdTime = *transition.holdPoint * duration;
    // The hold is stored only as a time, so the stage is found by its start: 0.5 of 2 seconds is
    // 1.0, and a stage starting at 1.02 matches. The first match in track order wins, even if a
    // later track held the original stage.
    for (const auto& track : tracks_) {
        for (std::size_t i = 0; i < track.stages.size(); ++i) {
            if (std::abs(track.startTime(i) - holdTime) < kHoldMatchTolerance) {
                setHold(track.id, track.stages[i].id);
                return;
            }
        }
    }
}

}  // namespace qm
