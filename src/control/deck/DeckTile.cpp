#include "control/deck/DeckTile.h"

#include <algorithm>

namespace qm {

namespace {

template <class T>
void writeOptional(Json& j, const char* key, const std::optional<T>& value) {
    if (value) j[key] = *value;
}

}  // namespace

TileCells DeckTile::cells() const {
    if (cellW && cellH) {
        return {std::clamp<std::int64_t>(*cellW, 1, 8), std::clamp<std::int64_t>(*cellH, 1, 8)};
    }
    if (action.kind == DeckAction::Case::channelStrip) return {2, 4};
    switch (size.value_or(TileSize::medium)) {
        case TileSize::small:
            return {1, 1};
        case TileSize::large:
            return {4, 4};
        case TileSize::medium:
            break;
    }
    return {2, 2};
}

void to_json(Json& j, TileSize size) { j = enumToString(kTileSizeNames, size); }
void from_json(const Json& j, TileSize& size) {
    size = enumFromJson(kTileSizeNames, j, "TileSize");
}
void to_json(Json& j, SoundTileMode mode) { j = enumToString(kSoundTileModeNames, mode); }
void from_json(const Json& j, SoundTileMode& mode) {
    mode = enumFromJson(kSoundTileModeNames, j, "SoundTileMode");
}

void to_json(Json& j, const DeckTile& tile) {
    j = Json{{"id", tile.id}, {"action", tile.action}};
    writeOptional(j, "label", tile.label);
    writeOptional(j, "hotkey", tile.hotkey);
    writeOptional(j, "soundMode", tile.soundMode);
    writeOptional(j, "takeTransitionID", tile.takeTransitionID);
    writeOptional(j, "colorHex", tile.colorHex);
    writeOptional(j, "symbol", tile.symbol);
    writeOptional(j, "size", tile.size);
    writeOptional(j, "hideLabel", tile.hideLabel);
    writeOptional(j, "gridX", tile.gridX);
    writeOptional(j, "gridY", tile.gridY);
    writeOptional(j, "cellW", tile.cellW);
    writeOptional(j, "cellH", tile.cellH);
}

void from_json(const Json& j, DeckTile& tile) {
    requireObject(j, "DeckTile");
    DeckTile decoded;
    readRequired(j, "id", decoded.id);
    readRequired(j, "action", decoded.action);
    readLenient(j, "label", decoded.label);
    readLenient(j, "hotkey", decoded.hotkey);
    readLenient(j, "soundMode", decoded.soundMode);
    readLenient(j, "takeTransitionID", decoded.takeTransitionID);
    readLenient(j, "colorHex", decoded.colorHex);
    readLenient(j, "symbol", decoded.symbol);
    readLenient(j, "size", decoded.size);
    readLenient(j, "hideLabel", decoded.hideLabel);
    readInteger(j, "gridX", decoded.gridX);
    readInteger(j, "gridY", decoded.gridY);
    readInteger(j, "cellW", decoded.cellW);
    readInteger(j, "cellH", decoded.cellH);
    tile = std::move(decoded);
}

}  // namespace qm
