/*
 * Samples the tracks of a custom transition and converts the transition to and from JSON. Reading
 * picks between current and older keys by whether the current key is present, and turns the older
 * forms into ordinary tracks and sounds, so later code handles a single form.
 */
#include "switcher/CustomTransition.h"

#include "scene/FiniteValues.h"
#include "switcher/KeyframeSampling.h"

namespace qm {

namespace {

// An explicit null counts the same as a missing key.
bool present(const Json& j, const char* key) {
    auto found = j.find(key);
    return found != j.end() && !found->is_null();
}

std::optional<TransitionKeyframe> legacyEndpoint(const Json& j, const char* key, double time) {
    std::optional<LayerState> state;
    readLenient(j, key, state);
    if (!state) return std::nullopt;
    return TransitionKeyframe{time, std::move(*state), 0, 0};
}

// The one-track form: "assetSourceID" with "keyframes", or with "start" and "end" states.
std::vector<TransitionTrack> readLegacyTracks(const Json& j) {
    std::string sourceID;
    readLenient(j, "assetSourceID", sourceID);
    if (!present(j, "assetSourceID")) return {};
    TransitionTrack track;
    track.sourceID = std::move(sourceID);
    readLenient(j, "keyframes", track.keyframes);
    // The end states matter only if no keyframes were read. A lone "end" becomes a single keyframe
    // at time 1, which sampleKeyframeLayer shows unmoving at every progress.
    if (track.keyframes.empty()) {
        if (auto start = legacyEndpoint(j, "start", 0)) track.keyframes.push_back(*start);
        if (auto end = legacyEndpoint(j, "end", 1)) track.keyframes.push_back(*end);
    }
    return {std::move(track)};
}

}  // namespace

std::vector<RenderLayer> CustomTransition::trackLayers(float p) const {
    std::vector<RenderLayer> layers;
    layers.reserve(tracks.size());
    for (const auto& track : tracks) {
        // A track without keyframes yields no layer, so positions in the result need not match
        // track indices.
        if (auto layer = sampleKeyframeLayer(track.keyframes, p)) layers.push_back(*layer);
    }
    return layers;
}

void to_json(Json& j, const CustomTransition& t) {
    const CustomTransition defaults;
    j = Json{{"id", t.id},
             {"name", t.name},
             {"tracks", t.tracks},
             {"duration", finiteOr(t.duration, defaults.duration, "transition duration")},
             {"cutPoint", finiteOr(t.cutPoint, defaults.cutPoint, "transition cut point")},
             {"sounds", t.sounds}};
    if (const auto hold = finiteOrAbsent(t.holdPoint, "transition hold point")) {
        j["holdPoint"] = *hold;
    }
}

void from_json(const Json& j, CustomTransition& t) {
    requireObject(j, "CustomTransition");
    // Filled separately and moved over at the end, so an exception on the way leaves `t`
    // untouched.
    CustomTransition out;
    readLenient(j, "id", out.id);
    readLenient(j, "name", out.name);
    readLenient(j, "duration", out.duration);
    readLenient(j, "cutPoint", out.cutPoint);
    readLenient(j, "holdPoint", out.holdPoint);
    // Presence decides, not content: an empty "sounds" list still wins over "soundID".
    if (present(j, "sounds")) {
        readLenient(j, "sounds", out.sounds);
    } else if (present(j, "soundID")) {
        TransitionSound sound;
        readRequired(j, "soundID", sound.soundID);
        out.sounds.push_back(sound);
    }
    if (present(j, "tracks")) {
        readLenient(j, "tracks", out.tracks);
    } else {
        out.tracks = readLegacyTracks(j);
    }
    t = std::move(out);
}

}  // namespace qm
