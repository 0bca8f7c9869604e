/*
 * Converts cues to and from JSON. Encoding repairs non-finite numbers in a copy and then writes
 * the keys, while decoding starts from the struct's defaults and overwrites what the JSON
 * supplies. A key added to one side needs its counterpart on the other, or its value is lost on a
 * save and reload.
 */
#include "media/FireGraphic.h"

#include "scene/FiniteValues.h"

namespace qm {
namespace {

using Move = LayerAnimation::Move;

// Leaves `out` untouched for a missing or null key, so the field's default stands. A non-string
// and an unknown name both end as an empty optional and throw the same error.
void readMove(const Json& j, std::string_view key, Move& out) {
    auto found = j.find(key);
    if (found == j.end() || found->is_null()) return;
    auto move = found->is_string()
                    ? layerAnimationMoveFromRawValue(found->get_ref<const std::string&>())
                    : std::nullopt;
    if (!move) throw JsonDecodeError("Invalid value for key '" + std::string(key) + "'.");
    out = *move;
}

}  // namespace

OrderedJson encodeFireGraphic(const FireGraphic& cue) {
    // The repairs go into a copy, so the caller's cue keeps its own values.
    FireGraphic c = cue;
    const FireGraphic defaults;
    repairNonFinite(c.center, defaults.center, "cue centre");
    repairNonFinite(c.size, defaults.size, "cue size");
    repairNonFinite(c.durationSeconds, defaults.durationSeconds, "cue duration");
    repairNonFinite(c.enterDuration, defaults.enterDuration, "cue enter duration");
    repairNonFinite(c.exitDuration, defaults.exitDuration, "cue exit duration");

    OrderedJson j = OrderedJson::object();
    j["id"] = c.id.toString();
    j["name"] = c.name;
    if (c.overlayID) j["overlayID"] = c.overlayID->toString();
    if (c.sourceID) j["sourceID"] = *c.sourceID;
    j["config"] = c.config;
    j["center"] = {c.center.x, c.center.y};
    j["size"] = {c.size.width, c.size.height};
    j["durationSeconds"] = c.durationSeconds;
    if (c.soundID) j["soundID"] = c.soundID->toString();
    if (c.state) j["state"] = OrderedJson(Json(*c.state));
    j["enterMove"] = rawValue(c.enterMove);
    j["enterDuration"] = c.enterDuration;
    j["exitMove"] = rawValue(c.exitMove);
    j["exitDuration"] = c.exitDuration;
    return j;
}

DecodedFireGraphic decodeFireGraphic(const Json& j) {
    requireObject(j, "a cue");
    DecodedFireGraphic decoded;
    FireGraphic& c = decoded.cue;
    // Set before the reads, so that a missing or null "name" leaves it in place.
    c.name = "Cue";
    readLenient(j, "id", c.id);
    readLenient(j, "name", c.name);
    readLenient(j, "overlayID", c.overlayID);
    readLenient(j, "sourceID", c.sourceID);
    readLenient(j, "config", c.config);
    readLenient(j, "center", c.center);
    readLenient(j, "size", c.size);
    readLenient(j, "durationSeconds", c.durationSeconds);
    readLenient(j, "soundID", c.soundID);
    if (auto state = j.find("state"); state != j.end() && !state->is_null()) {
        try {
            // The assignment happens only if the conversion succeeds; after a throw `c.state` is
            // still empty and only the flag records the loss.
            c.state = state->get<LayerState>();
        } catch (const std::exception&) {
            decoded.stateDropped = true;
        }
    }
    readMove(j, "enterMove", c.enterMove);
    readLenient(j, "enterDuration", c.enterDuration);
    readMove(j, "exitMove", c.exitMove);
    readLenient(j, "exitDuration", c.exitDuration);
    return decoded;
}

}  // namespace qm
