/*
 * Converts a deck tile into the plain values the settings sheet edits, and back again. draftOf
 * fills absent optionals with concrete defaults, and savedTile turns those defaults back into
 * absent values, so an unset alias or icon is not stored as an empty string. The remaining helpers
 * write a colour as text and work out what a click on an icon does to the current choice.
 */
#include "ui/deck/TileSettingsDraft.h"

#include <cstdio>

#include "ui/kit/HexColor.h"
#include "ui/kit/Theme.h"

namespace qm {

const std::array<std::string_view, 40> kTileIconChoices = {
    "mic.fill",
    "mic.slash.fill",
    "speaker.wave.2.fill",
    "speaker.slash.fill",
    "headphones",
    "music.note",
    "stop.circle.fill",
    "play.fill",
    "pause.fill",
    "record.circle",
    "video.fill",
    "video.slash.fill",
    "camera.fill",
    "rectangle.3.group",
    "square.grid.2x2",
    "bolt.fill",
    "star.fill",
    "heart.fill",
    "flame.fill",
    "bell.fill",
    "moon.fill",
    "sun.max.fill",
    "hand.thumbsup.fill",
    "hand.wave.fill",
    "face.smiling",
    "party.popper.fill",
    "gamecontroller.fill",
    "tv.fill",
    "display",
    "globe",
    "network",
    "dot.radiowaves.left.and.right",
    "arrow.counterclockwise.circle.fill",
    "cup.and.saucer.fill",
    "scissors",
    "wand.and.rays",
    "timer",
    "exclamationmark.triangle.fill",
    "checkmark.circle.fill",
    "xmark.circle.fill",
};

namespace {

// The early return matters: with nothing but blanks `first` is npos, and substr would throw. For "
// \tCam 1 " `first` is 2 and `last` is 6, giving the five characters "Cam 1".
std::string trimmedBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

TileSettingsDraft draftOf(const DeckTile& tile) {
    TileSettingsDraft draft;
    draft.alias = tile.label.value_or("");
    draft.symbol = tile.symbol.value_or("");
    const auto cells = tile.cells();
    draft.cellW = int(cells.width);
    draft.cellH = int(cells.height);
    draft.hideLabel = tile.hideLabel.value_or(false);
    draft.hotkey = tile.hotkey;
    draft.takeTransitionID = tile.takeTransitionID;
    // A colorHex that does not parse leaves Custom off, so saving that draft drops the stored
    // text.
    const auto custom = tile.colorHex ? colorFromHex(*tile.colorHex) : std::nullopt;
    draft.useColor = custom.has_value();
    draft.color = custom.value_or(themeColor(ThemeColor::blue));
    return draft;
}

DeckTile savedTile(const DeckTile& original, const TileSettingsDraft& draft) {
    // Starting from a copy keeps what the draft does not carry, such as the action.
    DeckTile tile = original;
    const std::string alias = trimmedBlanks(draft.alias);
    tile.label = alias.empty() ? std::nullopt : std::optional<std::string>(alias);
    tile.symbol = draft.symbol.empty() ? std::nullopt : std::optional<std::string>(draft.symbol);
    tile.cellW = draft.cellW;
    tile.cellH = draft.cellH;
    tile.hideLabel = draft.hideLabel ? std::optional<bool>(true) : std::nullopt;
    tile.hotkey = draft.hotkey;
    tile.takeTransitionID = draft.takeTransitionID;
    tile.colorHex =
        draft.useColor ? std::optional<std::string>(colorHexText(draft.color)) : std::nullopt;
    return tile;
}

std::string colorHexText(const QColor& color) {
    QColor srgb = color.isValid() ? color.toRgb() : themeColor(ThemeColor::blue);
    if (!srgb.isValid()) srgb = themeColor(ThemeColor::blue);
    // Eight bytes hold '#', six digits and the terminator. The fractions run from 0 to 1, so a
    // component fits two digits: 0.5 gives 127.5, cut to 127, "7f".
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", int(srgb.redF() * 255),
                  int(srgb.greenF() * 255), int(srgb.blueF() * 255));
    return text;
}

// The empty result stands for no custom icon, which savedTile stores as an absent symbol.
std::string toggledSymbol(const std::string& current, std::string_view clicked) {
    return current == clicked ? std::string() : std::string(clicked);
}

}  // namespace qm
