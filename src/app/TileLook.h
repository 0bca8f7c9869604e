#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qm {

// The standard named colours of the interface; the views pick the shade.
enum class NamedColor { gray, red, orange, yellow, green, teal, cyan, blue, indigo, purple };

// A tile's accent: a named colour, or the operator's own 0xRRGGBB, which wins.
struct TileColor {
    NamedColor named = NamedColor::blue;
    std::optional<std::uint32_t> rgb;
    bool operator==(const TileColor&) const = default;
};

// How a deck tile is drawn: its shown name, the action's own name, icon, accent, whether what
// it controls is active, and whether its target still exists.
struct TileLook {
    std::string title;
    std::string realTitle;
    std::string symbol;
    TileColor color;
    bool on = false;
    bool exists = true;
    bool operator==(const TileLook&) const = default;
};

// The remote page's look of an action: the title, the lit state and a "#rrggbb" colour.
struct RemoteTileLook {
    std::string title;
    bool on = false;
    std::string colorHex = "#0a84ff";
    bool operator==(const RemoteTileLook&) const = default;
};

}  // namespace qm
