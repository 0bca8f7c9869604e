#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/JsonCoding.h"
#include "base/Uuid.h"
#include "control/deck/DeckAction.h"
#include "control/deck/HotkeyBinding.h"

namespace qm {

// The older square size of a tile. The table lists every case in picker order.
enum class TileSize { small, medium, large };
inline constexpr EnumTable<TileSize, 3> kTileSizeNames = {{
    {TileSize::small, "Small"},
    {TileSize::medium, "Medium"},
    {TileSize::large, "Large"},
}};

// How the presses of a sound tile treat its sound. The table lists every case in picker order.
enum class SoundTileMode { restart, stop, loop };
inline constexpr EnumTable<SoundTileMode, 3> kSoundTileModeNames = {{
    {SoundTileMode::restart, "Restart"},
    {SoundTileMode::stop, "Stop"},
    {SoundTileMode::loop, "Loop"},
}};

// A tile's footprint in grid cells.
struct TileCells {
    std::int64_t width = 2;
    std::int64_t height = 2;
    bool operator==(const TileCells&) const = default;
};

// One action tile of a show. Every field after `action` is optional: absent means the default
// its user applies (the action's title, colour and icon; the grid places the tile itself).
struct DeckTile {
    Uuid id = Uuid::generate();
    DeckAction action;
    std::optional<std::string> label;
    std::optional<HotkeyBinding> hotkey;
    std::optional<SoundTileMode> soundMode;
    std::optional<Uuid> takeTransitionID;
    std::optional<std::string> colorHex;
    std::optional<std::string> symbol;
    std::optional<TileSize> size;
    std::optional<bool> hideLabel;
    std::optional<std::int64_t> gridX;
    std::optional<std::int64_t> gridY;
    std::optional<std::int64_t> cellW;
    std::optional<std::int64_t> cellH;
    bool operator==(const DeckTile&) const = default;

    // cellW and cellH when both are set (each clamped to 1...8); else 2×4 for a channel strip;
    // else the square of `size` (absent: medium).
    TileCells cells() const;
};

void to_json(Json& j, TileSize size);
void from_json(const Json& j, TileSize& size);
void to_json(Json& j, SoundTileMode mode);
void from_json(const Json& j, SoundTileMode& mode);
void to_json(Json& j, const DeckTile& tile);
void from_json(const Json& j, DeckTile& tile);

}  // namespace qm
