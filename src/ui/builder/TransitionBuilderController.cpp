/*
 * Turns edits made on the stage switcher's preview into keyframes of a transition draft, and shows
 * the draft's selected stages there as a scene named "Build". A change that alters the picture is
 * written to the draft first and followed by restage, which puts up one layer per track and
 * freezes 3D text in its chosen pose. The preview's scene signal brings moved layers back through
 * captureStageEdits, which matches them to tracks by ID. Scrubbing puts a compiled transition on
 * the stage for a while, so restage and preview end it first. Timing, sounds and saving leave the
 * stage alone.
 */
#include "ui/builder/TransitionBuilderController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "media/SFXStore.h"
#include "sources/Text3DSource.h"
#include "switcher/KeyframeSampling.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionDraft.h"
#include "switcher/TransitionStore.h"

namespace qm {

namespace {

const BuilderTrack* trackWithID(const std::vector<BuilderTrack>& tracks, const Uuid& id) {
    const auto it = std::find_if(tracks.begin(), tracks.end(),
                                 [&](const BuilderTrack& t) { return t.id == id; });
    return it == tracks.end() ? nullptr : &*it;
}

// Gives nothing when the selection is unset or names a stage the track doesn't have.
// matchPreviousStage needs that difference, as it must not act on a first stage that was merely
// assumed.
std::optional<std::size_t> stageNamedIndex(const BuilderTrack& track) {
    for (std::size_t i = 0; i < track.stages.size(); ++i) {
        if (track.selectedStageID == track.stages[i].id) return i;
    }
    return std::nullopt;
}

std::optional<Uuid> firstTrackID(const TransitionDraft& draft) {
    if (draft.tracks().empty()) return std::nullopt;
    return draft.tracks().front().id;
}

// Starts from the current keyframe so that yaw and pitch, which aren't taken from the layer,
// survive a capture. The longer side becomes the scale, so a 0.5 by 0.3 layer gives 0.5, and
// rotation goes from radians to degrees, so π/2 gives 90.
Keyframe keyframeOf(const LayerState& layer, const Keyframe& current) {
    Keyframe k = current;
    k.scale = std::max(layer.size.width, layer.size.height);
    k.posX = layer.center.x;
    k.posY = layer.center.y;
    k.rotationDeg = static_cast<double>(layer.rotation) * 180 / std::numbers::pi;
    k.opacity = static_cast<double>(layer.opacity);
    return k;
}

// An empty name counts as blank too, because all_of is true for an empty range.
bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

}  // namespace

// Returns 0 for a track without stages as well, so a caller has to check that `stages` isn't empty
// before indexing with the result.
std::size_t selectedStageIndexOf(const BuilderTrack& track) {
    return stageNamedIndex(track).value_or(0);
}

// The store, draft and stage are kept as references and must outlive the controller; the
// destructor still walks the draft's tracks to release poses.
TransitionBuilderController::TransitionBuilderController(BuilderServices services,
                                                         TransitionStore& store,
                                                         TransitionDraft& draft,
                                                         SwitcherEngine& stage, QObject* parent)
    : QObject(parent), services_(std::move(services)), store_(store), draft_(draft), stage_(stage) {
    connect(&stage_, &SwitcherEngine::previewSceneChanged, this,
            [this] { captureStageEdits(stage_.previewScene()); });
    connect(&stage_, &SwitcherEngine::selectedLayerIDChanged, this,
            [this] { followStageSelection(stage_.selectedLayerID()); });
    connect(&stage_, &SwitcherEngine::transitioningChanged, this, [this](bool transitioning) {
        if (!transitioning) restage();
    });
    connect(&draft_, &TransitionDraft::restageTokenChanged, this,
            &TransitionBuilderController::restageRequested);
    // The connections report later changes alone, so the scene and selection already on the stage
    // are read once here.
    captureStageEdits(stage_.previewScene());
    followStageSelection(stage_.selectedLayerID());
}

TransitionBuilderController::~TransitionBuilderController() { releasePoses(); }

// --- selection -------------------------------------------------------------------------------

std::size_t TransitionBuilderController::selectedTrackIndex() const {
    const auto& tracks = draft_.tracks();
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (selTrackID_ == tracks[i].id) return i;
    }
    return 0;
}

const BuilderTrack* TransitionBuilderController::selectedTrack() const {
    if (draft_.tracks().empty()) return nullptr;
    return &draft_.tracks()[selectedTrackIndex()];
}

std::size_t TransitionBuilderController::selectedStageIndex() const {
    const BuilderTrack* track = selectedTrack();
    return track ? selectedStageIndexOf(*track) : 0;
}

const BuilderStage* TransitionBuilderController::selectedStage() const {
    const BuilderTrack* track = selectedTrack();
    if (!track) return nullptr;
    const std::size_t i = selectedStageIndexOf(*track);
    return i < track->stages.size() ? &track->stages[i] : nullptr;
}

bool TransitionBuilderController::selectedTrackIsText3D() const {
    const BuilderTrack* track = selectedTrack();
    return track && services_.text3DSource(track->sourceID) != nullptr;
}

bool TransitionBuilderController::canSave() const {
    return !draft_.tracks().empty() && !isBlank(draft_.name());
}

void TransitionBuilderController::setSelTrackID(std::optional<Uuid> id) {
    // Ends the round trip when selectLayer sets the stage's selection and the stage reports the
    // same ID back through followStageSelection.
    if (selTrackID_ == id) return;
    selTrackID_ = id;
    emit viewStateChanged();
}

// A cleared stage selection, or a layer that isn't a track of the draft, leaves the builder's
// selection as it is. scrubTo depends on this: it deselects the layer on the stage, and endScrub
// later selects the builder's track again.
void TransitionBuilderController::followStageSelection(const std::optional<Uuid>& layerID) {
    if (!layerID || !trackWithID(draft_.tracks(), *layerID)) return;
    setSelTrackID(*layerID);
}

// Keeps the selection while its track still exists and otherwise moves to the first track, or to
// none in an empty draft. appear goes to the first track regardless.
void TransitionBuilderController::restageRequested() {
    if (!selTrackID_ || !trackWithID(draft_.tracks(), *selTrackID_))
        setSelTrackID(firstTrackID(draft_));
    restage();
}

void TransitionBuilderController::appear() {
    setSelTrackID(firstTrackID(draft_));
    restage();
}

void TransitionBuilderController::disappear() { releasePoses(); }

// Releases the recorded sources as well as those of the draft's current tracks, so a source whose
// track has already gone is let go too. Collecting them in a set means a source shared by two
// tracks is released once.
void TransitionBuilderController::releasePoses() {
    std::set<std::string> released = std::move(heldSources_);
    heldSources_.clear();
    for (const auto& track : draft_.tracks()) released.insert(track.sourceID);
    for (const auto& id : released) {
        if (auto text = services_.text3DSource(id)) text->releasePose();
    }
}

// --- build and restage -----------------------------------------------------------------------

LayerState TransitionBuilderController::layerForTrack(std::size_t index,
                                                      const BuilderTrack& track) const {
    if (track.stages.empty()) {
        LayerState layer(track.sourceID);
        layer.id = track.id;
        layer.zOrder = static_cast<std::int64_t>(index);
        return layer;
    }
    LayerState layer = TransitionDraft::stageLayer(track, track.stages[selectedStageIndexOf(track)],
                                                   index, services_.fittingSwitcher);
    // captureStageEdits and followStageSelection match layers to tracks by this ID; with a
    // different one, edits on the stage would not reach the draft.
    layer.id = track.id;
    return layer;
}

void TransitionBuilderController::restage() {
    // Has to come first: it takes the scrub transition off the stage before the new scene goes up.
    endScrub();
    MixerScene build;
    build.name = "Build";
    const auto& tracks = draft_.tracks();
    for (std::size_t i = 0; i < tracks.size(); ++i)
        build.layers.push_back(layerForTrack(i, tracks[i]));
    stage_.notifyLeavingLoadedLayout();
    stage_.setLoadedLayoutID(std::nullopt);
    stage_.setScene(build, true);
    if (const BuilderTrack* track = selectedTrack()) stage_.setSelectedLayerID(track->id);
    holdPoses();
}

// Freezes each 3D text source at its selected stage's yaw and pitch, then releases the sources
// held before that no track with stages uses now. Afterwards heldSources_ is exactly the set posed
// here, without leftovers from a scrub.
void TransitionBuilderController::holdPoses() {
    std::set<std::string> held;
    for (const auto& track : draft_.tracks()) {
        auto text = services_.text3DSource(track.sourceID);
        if (!text || track.stages.empty()) continue;
        const Keyframe& k = track.stages[selectedStageIndexOf(track)].k;
        text->setPose(k.yawDeg, k.pitchDeg, true);
        held.insert(track.sourceID);
    }
    for (const auto& id : heldSources_) {
        if (held.contains(id)) continue;
        if (auto text = services_.text3DSource(id)) text->releasePose();
    }
    heldSources_ = std::move(held);
}

void TransitionBuilderController::captureStageEdits(const MixerScene& scene) {
    // The name is the gate: another scene on the preview must not be written into the draft's
    // stages.
    if (scene.name != "Build") return;
    for (const LayerState& layer : scene.layers) {
        const auto& tracks = draft_.tracks();
        const auto it = std::find_if(tracks.begin(), tracks.end(),
                                     [&](const BuilderTrack& t) { return t.id == layer.id; });
        if (it == tracks.end() || it->stages.empty()) continue;
        // Positions are carried on instead of the iterator, since setTracks below may replace the
        // vector that `it` points into.
        const auto t = static_cast<std::size_t>(it - tracks.begin());
        const std::size_t s = selectedStageIndexOf(*it);
        const Keyframe k = keyframeOf(layer, it->stages[s].k);
        if (k != it->stages[s].k) {
            auto edited = tracks;
            edited[t].stages[s].k = k;
            draft_.setTracks(std::move(edited));
        }
        // Read again from the draft, because the step above may just have replaced the tracks.
        // Both steps write only on a difference, so a scene that restage has put up unchanged
        // doesn't keep setting the draft.
        const auto& stage = draft_.tracks()[t].stages[s];
        if (!stage.base || *stage.base != layer) {
            auto edited = draft_.tracks();
            edited[t].stages[s].base = layer;
            draft_.setTracks(std::move(edited));
        }
    }
}

// --- header ----------------------------------------------------------------------------------

void TransitionBuilderController::newTransition() {
    releasePoses();
    draft_.reset();
    setSelTrackID(std::nullopt);
    if (saveError_) {
        saveError_.reset();
        emit viewStateChanged();
    }
    restage();
}

void TransitionBuilderController::save() {
    CustomTransition compiled = draft_.build(draft_.name(), services_.fittingSwitcher);
    // Reusing the ID being edited makes this an update of that entry and not a new one. The ID is
    // remembered below even when the write fails, so a second try saves under the same ID.
    if (draft_.editingID()) compiled.id = *draft_.editingID();
    const auto written = store_.upsert(compiled);
    draft_.setEditingID(compiled.id);
    if (written) {
        saveError_.reset();
    } else {
        saveError_ = "Couldn't save transition “" + compiled.name + "”: " + written.error();
        services_.log(*saveError_);
    }
    emit viewStateChanged();
}

void TransitionBuilderController::setName(const std::string& name) { draft_.setName(name); }

// Edits a copy of the tracks and hands the whole vector back through setTracks, so the draft
// receives one finished change. An empty draft is left alone, as index 0 would be out of range
// there.
template <class Edit>
void TransitionBuilderController::editSelectedTrack(Edit&& edit) {
    if (draft_.tracks().empty()) return;
    auto tracks = draft_.tracks();
    edit(tracks[selectedTrackIndex()]);
    draft_.setTracks(std::move(tracks));
}

// The check for stages comes first because the stage index is 0 for an empty track too. The index
// is worked out again on the copy, so the edit lands there and not in the draft's own vector.
template <class Edit>
void TransitionBuilderController::editSelectedStage(Edit&& edit) {
    const BuilderTrack* track = selectedTrack();
    if (!track || track->stages.empty()) return;
    editSelectedTrack([&](BuilderTrack& t) { edit(t.stages[selectedStageIndexOf(t)]); });
}

// Replaces the track's whole stage list. The old selection would name a stage that is gone, so the
// first new one is selected, or none if `rows` is empty.
void TransitionBuilderController::applyPreset(const std::vector<PresetRow>& rows) {
    editSelectedTrack([&](BuilderTrack& track) {
        track.stages = stagesOfPreset(rows);
        track.selectedStageID =
            track.stages.empty() ? std::nullopt : std::optional(track.stages.front().id);
    });
    restage();
}

void TransitionBuilderController::preview() {
    endScrub();
    stage_.previewCustomTransition(draft_.build("Preview", services_.fittingSwitcher));
}

// --- stage strip -----------------------------------------------------------------------------

void TransitionBuilderController::selectStage(const Uuid& stageID) {
    editSelectedTrack([&](BuilderTrack& track) { track.selectedStageID = stageID; });
    restage();
}

void TransitionBuilderController::insertStage() {
    editSelectedTrack([](BuilderTrack& track) {
        if (track.stages.size() >= kMaxStages || track.stages.empty()) return;
        const std::size_t c = selectedStageIndexOf(track);
        BuilderStage inserted;
        inserted.toNext = kInsertedTravel;
        inserted.k = track.stages[c].k;
        // A travel of 0 would leave no time between the current stage and its copy, so it becomes
        // 0.3 as well. With three stages and index 1 selected, the copy goes in at index 2 and
        // becomes the selection.
        if (track.stages[c].toNext == 0) track.stages[c].toNext = kInsertedTravel;
        track.selectedStageID = inserted.id;
        track.stages.insert(track.stages.begin() + static_cast<std::ptrdiff_t>(c + 1), inserted);
    });
    restage();
}

void TransitionBuilderController::removeSelectedStage() {
    std::optional<Uuid> removed;
    editSelectedTrack([&](BuilderTrack& track) {
        if (track.stages.size() <= kMinStages) return;
        const std::size_t i = selectedStageIndexOf(track);
        removed = track.stages[i].id;
        track.stages.erase(track.stages.begin() + static_cast<std::ptrdiff_t>(i));
        // The selection goes to the first stage and not to a neighbour: removing index 2 of three
        // selects index 0.
        if (track.selectedStageID == removed) track.selectedStageID = track.stages.front().id;
    });
    // The test of `removed` matters: when nothing was erased, an unset hold would compare equal to
    // it.
    if (removed && draft_.holdStageID() == removed) draft_.setHold(std::nullopt, std::nullopt);
    restage();
}

void TransitionBuilderController::matchPreviousStage() {
    // The keyframe and the captured base are copied together, or the stage would keep its own look
    // under the other's pose. Its ID, hold and travel time stay as they were.
    editSelectedTrack([](BuilderTrack& track) {
        const auto i = stageNamedIndex(track);
        if (!i || *i == 0) return;
        track.stages[*i].k = track.stages[*i - 1].k;
        track.stages[*i].base = track.stages[*i - 1].base;
    });
    restage();
}

bool TransitionBuilderController::holdHere() const {
    const BuilderTrack* track = selectedTrack();
    if (!track) return false;
    return draft_.holdTrackID() == track->id && draft_.holdStageID() == track->selectedStageID;
}

bool TransitionBuilderController::holdHereEnabled() const {
    const BuilderTrack* track = selectedTrack();
    if (!track) return false;
    // Adding 1 instead of subtracting it from size() keeps an empty track from wrapping round.
    // With three stages, index 2 gives 3 >= 3 and counts as the last.
    const bool last = selectedStageIndex() + 1 >= track->stages.size();
    // A hold that already sits on the last stage keeps the control enabled, so that it can be
    // switched off.
    return !last || holdHere();
}

void TransitionBuilderController::setHoldHere(bool on) {
    // Switching off clears the draft's hold on whichever stage it sits, not just on the selected
    // one.
    const BuilderTrack* track = selectedTrack();
    if (!on || !track) {
        draft_.setHold(std::nullopt, std::nullopt);
        return;
    }
    draft_.setHold(track->id, track->selectedStageID);
}

// --- sliders ---------------------------------------------------------------------------------

void TransitionBuilderController::setSelectedHold(double seconds) {
    editSelectedStage([&](BuilderStage& stage) { stage.hold = seconds; });
}

void TransitionBuilderController::setSelectedToNext(double seconds) {
    editSelectedStage([&](BuilderStage& stage) { stage.toNext = seconds; });
}

void TransitionBuilderController::setSelectedYaw(double degrees) {
    editSelectedStage([&](BuilderStage& stage) { stage.k.yawDeg = degrees; });
    restage();
}

void TransitionBuilderController::setSelectedPitch(double degrees) {
    editSelectedStage([&](BuilderStage& stage) { stage.k.pitchDeg = degrees; });
    restage();
}

void TransitionBuilderController::setCutPoint(double fraction) { draft_.setCutPoint(fraction); }

// --- scrub -----------------------------------------------------------------------------------

void TransitionBuilderController::scrubTo(double position) {
    scrubPos_ = position;
    isScrubbing_ = true;
    stage_.setSelectedLayerID(std::nullopt);
    const CustomTransition compiled = draft_.build("Scrub", services_.fittingSwitcher);
    stage_.scrubCustomTransition(compiled, static_cast<float>(position));
    // The scrub's own pose lapses; the builder keeps 3D text frozen where the scrub put it.
    const auto& tracks = draft_.tracks();
    // Compiled tracks are paired with the draft's by index; the second bound covers a build that
    // returns fewer of them.
    for (std::size_t i = 0; i < tracks.size() && i < compiled.tracks.size(); ++i) {
        auto text = services_.text3DSource(tracks[i].sourceID);
        if (!text) continue;
        const auto [yaw, pitch] =
            sampleYawPitch(sortedByTime(compiled.tracks[i].keyframes), position);
        text->setPose(yaw, pitch, true);
        heldSources_.insert(tracks[i].sourceID);
    }
    emit viewStateChanged();
}

void TransitionBuilderController::endScrub() {
    if (!isScrubbing_) return;
    // Cleared before the calls on the stage, so a restage they might set off doesn't enter this
    // function's body again.
    isScrubbing_ = false;
    stage_.scrubCustomTransition(std::nullopt, 0);
    const BuilderTrack* track = selectedTrack();
    stage_.setSelectedLayerID(track ? std::optional(track->id) : std::nullopt);
    holdPoses();
    emit viewStateChanged();
}

// --- sounds ----------------------------------------------------------------------------------

void TransitionBuilderController::addSound(const SFXItem& item) {
    // The entry has an ID apart from the sound's, so one sound can be attached twice and each use
    // edited or removed separately.
    TransitionSound entry;
    entry.soundID = item.id;
    entry.gain = kNewSoundGain;
    auto sounds = draft_.sounds();
    sounds.push_back(entry);
    draft_.setSounds(std::move(sounds));
}

void TransitionBuilderController::setSoundItem(const Uuid& entryID, const Uuid& soundID) {
    auto sounds = draft_.sounds();
    for (auto& entry : sounds) {
        if (entry.id == entryID) entry.soundID = soundID;
    }
    draft_.setSounds(std::move(sounds));
}

void TransitionBuilderController::updateSound(const TransitionSound& changed) {
    auto sounds = draft_.sounds();
    for (auto& entry : sounds) {
        if (entry.id == changed.id) entry = changed;
    }
    draft_.setSounds(std::move(sounds));
}

void TransitionBuilderController::removeSound(const Uuid& entryID) {
    auto sounds = draft_.sounds();
    std::erase_if(sounds, [&](const TransitionSound& entry) { return entry.id == entryID; });
    draft_.setSounds(std::move(sounds));
}

std::string TransitionBuilderController::soundName(const Uuid& soundID) const {
    const SFXItem* item = services_.sounds.find(soundID);
    return item ? item->name : std::string("Missing sound");
}

// The floor keeps the range from collapsing: a total of 0 gives 0.5, while 2.4 stays 2.4.
double TransitionBuilderController::soundStartRange() const {
    return std::max(draft_.totalDuration(), 0.5);
}

// --- layer chips -----------------------------------------------------------------------------

void TransitionBuilderController::selectLayer(const Uuid& trackID) {
    setSelTrackID(trackID);
    stage_.setSelectedLayerID(trackID);
}

void TransitionBuilderController::removeSelectedLayer() {
    const BuilderTrack* track = selectedTrack();
    if (!track) return;
    // Copied because `track` points into the draft's vector, from which removeTrack takes it out.
    const Uuid id = track->id;
    const std::string sourceID = track->sourceID;
    if (auto text = services_.text3DSource(sourceID)) {
        text->releasePose();
        heldSources_.erase(sourceID);
    }
    draft_.removeTrack(id);
    setSelTrackID(firstTrackID(draft_));
    restage();
}

}  // namespace qm
