#pragma once

#include <optional>
#include <string>

#include "base/JsonCoding.h"
#include "scene/MixerScene.h"

namespace qm {

class SwitcherEngine;

// The vertical switcher's state that survives a restart: "verticalCanvas.json".
struct VerticalSession {
    MixerScene program;
    MixerScene preview;
    std::optional<std::string> transition;  // raw value of a built-in transition kind
    std::optional<double> duration;

    static constexpr std::string_view kFileName = "verticalCanvas.json";

    static VerticalSession capture(const SwitcherEngine& switcher);
    // Puts the session into the switcher, keeping its aspect lock.
    void applyTo(SwitcherEngine& switcher) const;
};

void to_json(Json& j, const VerticalSession& session);
// "program" and "preview" are required.
void from_json(const Json& j, VerticalSession& session);

}  // namespace qm
