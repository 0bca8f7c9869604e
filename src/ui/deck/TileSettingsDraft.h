#pragma once

#include <QColor>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "control/deck/DeckTile.h"

namespace qm {

// The forty icons a tile may take instead of its action's, in the sheet's order.
extern const std::array<std::string_view, 40> kTileIconChoices;

// The tile settings sheet's private copy of what it edits; the deck changes only when it is
// saved.
struct TileSettingsDraft {
    std::string alias;
    std::string symbol;
    QColor color;
    bool useColor = false;
    int cellW = 2;
    int cellH = 2;
    bool hideLabel = false;
    std::optional<HotkeyBinding> hotkey;
    std::optional<Uuid> takeTransitionID;
};

// The draft a tile opens with: its cells (their kind's default when unsaved), its custom colour
// when it reads as one (else blue, Custom off).
TileSettingsDraft draftOf(const DeckTile& tile);

// `original` with the draft applied: cells always stored, the alias trimmed of blanks and tabs
// (none when nothing is left), the icon untrimmed, `hideLabel` only when set, the colour only
// while Custom is on.
DeckTile savedTile(const DeckTile& original, const TileSettingsDraft& draft);

// "#rrggbb" of the colour in sRGB, each component truncated, not rounded.
std::string colorHexText(const QColor& color);

// Choosing the icon that is chosen clears it.
std::string toggledSymbol(const std::string& current, std::string_view clicked);

}  // namespace qm
