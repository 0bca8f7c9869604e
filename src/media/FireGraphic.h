#pragma once

#include <map>
#include <optional>
#include <string>

#include "base/Geometry.h"
#include "base/JsonFile.h"
#include "base/Uuid.h"
#include "scene/LayerAnimation.h"
#include "scene/LayerState.h"

namespace qm {

// A fire-graphic cue: a stored overlay with its parameter values, or a media-library source,
// placed and timed, that a deck tile fires onto Program and takes off again.
struct FireGraphic {
    Uuid id = Uuid::generate();
    std::string name;
    std::optional<Uuid> overlayID;
    std::optional<std::string> sourceID;
    std::map<std::string, std::string> config;
    Point center{0.5, 0.88};
    Size size{1.0, 0.2};
    double durationSeconds = 0;  // 0: until dismissed
    std::optional<Uuid> soundID;
    std::optional<LayerState> state;  // the captured layer look
    LayerAnimation::Move enterMove = LayerAnimation::Move::none;
    double enterDuration = 0.35;
    LayerAnimation::Move exitMove = LayerAnimation::Move::none;
    double exitDuration = 0.3;

    bool operator==(const FireGraphic&) const = default;
};

// Keys in field order; the optional ones only when present. A number that is not finite is
// written as the field's default (and logged), so the file stays writable.
OrderedJson encodeFireGraphic(const FireGraphic& cue);

struct DecodedFireGraphic {
    FireGraphic cue;
    bool stateDropped = false;  // a "state" was there but did not decode
};

// Every key may be missing or null ("name" is then "Cue", "id" a fresh one); a "state" that does
// not decode is dropped; any other malformed value throws JsonDecodeError.
DecodedFireGraphic decodeFireGraphic(const Json& j);

}  // namespace qm
