/*
 * Pins down the JSON form of deck actions, tiles and decks, and the number of grid cells a tile
 * takes. Actions are sent through text and back, so both directions are held to the same keys. For
 * tiles, JSON text is built around one fixed id and handed to the decoder, which must either give
 * the expected fields or throw. The deck test at the end nests the same tile text to show that a
 * failure inside one tile reaches the outermost array.
 */
#include <gtest/gtest.h>

#include <set>

#include "control/deck/Deck.h"

namespace qm {
namespace {

using Case = DeckAction::Case;

// The deck test spells this same id in lower case and expects an equal value, so parsing must
// ignore the case of the hex digits. Output is compared with the upper-case spelling used here.
const Uuid kID = *Uuid::parse("0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9");
constexpr const char* kTileID = "5d0c1d3e-8b5a-4c47-9f0e-1f2a3b4c5d6e";

// Holds one action for each kind, built with the payload that kind carries: none, an id, a text,
// or a channel with a route. A new case must be added here as well, because the round-trip test
// compares the number of distinct kinds with kCaseCount.
std::vector<DeckAction> everyAction() {
    return {
        DeckAction::withID(Case::loadLayout, kID),
        DeckAction::plain(Case::take),
        DeckAction::plain(Case::cut),
        DeckAction::plain(Case::punchBlack),
        DeckAction::plain(Case::punchBRB),
        DeckAction::plain(Case::toggleRecord),
        DeckAction::plain(Case::saveReplay),
        DeckAction::withID(Case::toggleStream, kID),
        DeckAction::withText(Case::toggleChannelAir, "mic-1"),
        DeckAction::channelRoute("mic-1", ChannelRoute::cue),
        DeckAction::withText(Case::channelFader, "mic-2"),
        DeckAction::withText(Case::channelStrip, "sysaudio"),
        DeckAction::withID(Case::playSound, kID),
        DeckAction::plain(Case::stopSounds),
        DeckAction::withID(Case::fireGraphic, kID),
        DeckAction::withID(Case::fireTransition, kID),
        DeckAction::withText(Case::masterStrip, "program"),
        DeckAction::plain(Case::programScreenshot),
        DeckAction::plain(Case::restartAudio),
        DeckAction::plain(Case::toggleVirtualCamera),
        DeckAction::plain(Case::toggleNDI),
        DeckAction::plain(Case::presenterBar),
        DeckAction::plain(Case::presenterZoomReset),
        DeckAction::plain(Case::presenterClearInk),
    };
}

// Goes through dump and parse rather than comparing Json values directly, so the written text
// itself has to carry everything that equality looks at.
TEST(DeckAction, EveryCaseRoundTripsThroughItsKeyedForm) {
    const auto actions = everyAction();
    std::set<Case> kinds;
    for (const auto& action : actions) {
        SCOPED_TRACE(std::string(caseName(action.kind)));
        kinds.insert(action.kind);
        const Json encoded = action;
        // Stops the test here if the object does not have exactly one member, as the next check
        // reads the key of the first one.
        ASSERT_EQ(encoded.size(), 1u);
        EXPECT_EQ(encoded.begin().key(), caseName(action.kind));
        const auto decoded = Json::parse(encoded.dump()).get<DeckAction>();
        EXPECT_EQ(decoded, action);
        // Equal actions must hash alike, otherwise a decoded action could not be found in an
        // unordered container keyed by the one it came from.
        EXPECT_EQ(std::hash<DeckAction>{}(decoded), std::hash<DeckAction>{}(action));
    }
    // The kinds are gathered in a set, so listing one case twice cannot hide that another is
    // missing.
    EXPECT_EQ(kinds.size(), DeckAction::kCaseCount);

    // The exact text is fixed from here on, since a round trip alone would also pass if both
    // directions changed together. An action without payload still writes an empty object, and
    // payload values are keyed by position as _0 and _1.
    EXPECT_EQ(Json(DeckAction::plain(Case::take)).dump(), R"({"take":{}})");
    EXPECT_EQ(Json(DeckAction::channelRoute("mic-1", ChannelRoute::cue)).dump(),
              R"({"toggleChannelRoute":{"_0":"mic-1","_1":"cue"}})");
    EXPECT_EQ(Json(DeckAction::withID(Case::playSound, kID)).dump(),
              R"({"playSound":{"_0":"0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9"}})");
    // The route takes part in equality, not just the channel name.
    EXPECT_NE(DeckAction::channelRoute("a", ChannelRoute::cue),
              DeckAction::channelRoute("a", ChannelRoute::afv));
}

// A tile with the given action and extra members, as the decks file holds it.
std::string tileJson(const std::string& action, const std::string& extra = "") {
    // Both arguments are pasted in as raw JSON, so a text value needs its own quotes. The extra
    // members come without a leading comma, which is added here when there are some: passing
    // "gridX":-4 ends the tile with ,"gridX":-4}.
    return std::string(R"({"id":")") + kTileID + R"(","action":)" + action +
           (extra.empty() ? "" : "," + extra) + "}";
}

// An action must name exactly one known case. Unknown keys beside it are skipped, so cut with jump
// decodes, while jump alone counts as no case and fails with the same message as an empty object
// or as take and cut together. The value under the case must be an object: true, null and an array
// are refused, but unknown members inside it are not.
TEST(DeckTile, DecodingAcceptsWhatThePartAllowsAndRejectsTheRest) {
    struct Row {
        std::string json;
        bool decodes;
        // Looked for as a part of the exception's text, so a row need not match the whole message.
        std::string errorContains;  // when it fails
    };
    const std::string take = R"({"take":{}})";
    // Enum texts are case-sensitive: Large decodes and large does not. A null option counts as
    // absent, but a value of the wrong type fails the tile, as do 1.5 for gridX and 1 for
    // hideLabel. A negative gridX is accepted. A key code must be a whole number that fits 32
    // unsigned bits, so 4294967295 passes and 4294967296 fails, and a hotkey needs its display
    // text. The last two rows leave out the action and the id, and both are required.
    const Row rows[] = {
        {tileJson(take, R"("future":{"x":1})"), true, ""},
        {tileJson(R"({"take":{"a":1,"b":[2]}})"), true, ""},
        {tileJson(R"({"cut":{},"jump":1})"), true, ""},
        {tileJson(R"({"take":{},"cut":{}})"), false, "Invalid number of keys found, expected one."},
        {tileJson("{}"), false, "Invalid number of keys found, expected one."},
        {tileJson(R"({"jump":{}})"), false, "Invalid number of keys found, expected one."},
        {tileJson(R"({"take":true})"), false, ""},
        {tileJson(R"({"take":null})"), false, ""},
        {tileJson(R"({"take":[]})"), false, ""},
        {tileJson(R"({"playSound":{}})"), false, ""},
        {tileJson(R"({"playSound":{"_0":"not a uuid"}})"), false, ""},
        {tileJson(R"({"channelFader":{"_0":7}})"), false, ""},
        {tileJson(R"({"toggleChannelRoute":{"_0":"mic","_1":"monitor"}})"), true, ""},
        {tileJson(R"({"toggleChannelRoute":{"_0":"mic","_1":"Monitor"}})"), false, ""},
        {tileJson(R"({"toggleChannelRoute":{"_0":"mic"}})"), false, ""},
        {tileJson(take, R"("size":"Large")"), true, ""},
        {tileJson(take, R"("size":"large")"), false, ""},
        {tileJson(take, R"("soundMode":"loop")"), false, ""},
        {tileJson(take, R"("label":null,"hotkey":null,"gridX":null)"), true, ""},
        {tileJson(take, R"("label":5)"), false, ""},
        {tileJson(take, R"("hideLabel":1)"), false, ""},
        {tileJson(take, R"("gridX":1.5)"), false, ""},
        {tileJson(take, R"("gridX":-4)"), true, ""},
        {tileJson(take, R"("cellW":"2")"), false, ""},
        {tileJson(take, R"("hotkey":{"keyCode":46,"carbonModifiers":6400,"display":"M"})"), true,
         ""},
        {tileJson(take, R"("hotkey":{"keyCode":-1,"carbonModifiers":0,"display":"M"})"), false, ""},
        {tileJson(take, R"("hotkey":{"keyCode":1.5,"carbonModifiers":0,"display":"M"})"), false,
         ""},
        {tileJson(take, R"("hotkey":{"keyCode":4294967296,"carbonModifiers":0,"display":"M"})"),
         false, ""},
        {tileJson(take, R"("hotkey":{"keyCode":4294967295,"carbonModifiers":0,"display":"M"})"),
         true, ""},
        {tileJson(take, R"("hotkey":{"keyCode":46,"carbonModifiers":6400})"), false, ""},
        {R"({"action":{"take":{}}})", false, ""},
        {std::string(R"({"id":")") + kTileID + R"("})", false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        // Parsed outside the try block, so a typing error in a row ends the test instead of
        // passing as a rejected tile.
        const auto j = Json::parse(row.json);
        if (row.decodes) {
            EXPECT_NO_THROW(j.get<DeckTile>());
            continue;
        }
        try {
            j.get<DeckTile>();
            ADD_FAILURE() << "decoded";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(row.errorContains), std::string::npos) << e.what();
        }
    }
}

// Decodes one tile that mixes set, null and missing options, with an unknown key beside its
// action.
TEST(DeckTile, DecodedFieldsKeepTheirValuesAndNullMeansAbsent) {
    const auto tile =
        Json::parse(tileJson(R"({"cut":{},"jump":1})",
                             R"("label":null,"size":"Large","gridY":9,"hotkey":{"keyCode":0,)"
                             R"("carbonModifiers":4096,"display":"⌃A"},"colorHex":"#FF0000")"))
            .get<DeckTile>();
    // The id was given in lower case and is written in upper case.
    EXPECT_EQ(tile.id.toString(), "5D0C1D3E-8B5A-4C47-9F0E-1F2A3B4C5D6E");
    EXPECT_EQ(tile.action, DeckAction::plain(Case::cut));
    EXPECT_FALSE(tile.label);
    EXPECT_EQ(tile.size, TileSize::large);
    EXPECT_EQ(tile.gridY, 9);
    EXPECT_FALSE(tile.gridX);
    // Key code 0 is a real key, here A, so a missing hotkey has to be told by the empty optional
    // and not by a zero.
    EXPECT_EQ(tile.hotkey, (HotkeyBinding{0, 4096, "⌃A"}));
    EXPECT_EQ(tile.colorHex, "#FF0000");
}

// A tile with no options writes its id and action and nothing else, not even null members.
TEST(DeckTile, WritesOnlyTheOptionsItHasAndReadsThemBack) {
    DeckTile bare;
    bare.action = DeckAction::plain(Case::take);
    const Json written = bare;
    ASSERT_EQ(written.size(), 2u);
    EXPECT_TRUE(written.contains("id"));
    EXPECT_TRUE(written.contains("action"));

    DeckTile full = bare;
    full.label = "Go";
    full.hotkey = HotkeyBinding{46, 6400, "⌃⌥⌘M"};
    full.soundMode = SoundTileMode::loop;
    full.takeTransitionID = kID;
    full.colorHex = "#0A84FF";
    full.symbol = "play.fill";
    full.size = TileSize::small;
    // False here and the zero in gridX are set values. They must be written too, so the writer has
    // to ask whether an option is present, not whether it is true.
    full.hideLabel = false;
    full.gridX = 0;
    full.gridY = 3;
    full.cellW = 2;
    full.cellH = 1;
    const Json all = full;
    // The id and the action plus the twelve options set above.
    EXPECT_EQ(all.size(), 14u);
    EXPECT_EQ(all.at("soundMode"), "Loop");
    EXPECT_EQ(all.at("size"), "Small");
    EXPECT_EQ(Json::parse(all.dump()).get<DeckTile>(), full);
}

// With both cell fields set, each is clamped on its own: 0 by 12 gives 1 by 8, and -3 by 9 gives
// the same. If either is missing, the other is ignored: a channel strip then takes 2 by 4 whatever
// its size, and other tiles go by size, 1 by 1 for small, 2 by 2 for medium or none, 4 by 4 for
// large.
TEST(DeckTile, CellsFollowTheGridFieldsThenTheKindThenTheSize) {
    struct Row {
        const char* name;
        std::optional<std::int64_t> cellW, cellH;
        std::optional<TileSize> size;
        Case kind;
        TileCells cells;
    };
    const Row rows[] = {
        {"clamped on their own", 0, 12, std::nullopt, Case::take, {1, 8}},
        {"both set", 3, 2, TileSize::large, Case::take, {3, 2}},
        {"width only falls to the size", 3, std::nullopt, TileSize::large, Case::take, {4, 4}},
        {"neither and no size", std::nullopt, std::nullopt, std::nullopt, Case::take, {2, 2}},
        {"small", std::nullopt, std::nullopt, TileSize::small, Case::take, {1, 1}},
        {"medium", std::nullopt, std::nullopt, TileSize::medium, Case::take, {2, 2}},
        {"strip without cells", std::nullopt, 5, TileSize::small, Case::channelStrip, {2, 4}},
        {"strip with cells", 1, 1, std::nullopt, Case::channelStrip, {1, 1}},
        {"negative", -3, 9, std::nullopt, Case::take, {1, 8}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DeckTile tile;
        // A strip action carries the name of its channel, while take, the other kind in the table,
        // has no payload.
        tile.action = row.kind == Case::channelStrip ? DeckAction::withText(row.kind, "mic")
                                                     : DeckAction::plain(row.kind);
        tile.cellW = row.cellW;
        tile.cellH = row.cellH;
        tile.size = row.size;
        EXPECT_EQ(tile.cells(), row.cells);
    }
}

// Decoding a list of decks is all or nothing: no tile or deck is dropped to save the rest.
TEST(Deck, OneBadTileFailsTheWholeArray) {
    const std::string good = std::string(R"({"id":"0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9",)") +
                             R"("name":"Show 1","tiles":[)" + tileJson(R"({"take":{}})") + "]}";
    const auto decks = Json::parse("[" + good + "]").get<std::vector<Deck>>();
    ASSERT_EQ(decks.size(), 1u);
    EXPECT_EQ(decks[0].id, kID);
    EXPECT_EQ(Json(decks).dump().find("0a1b"), std::string::npos);  // written upper case

    // Differs from the good deck in its name and in the lower-case size of its one tile, which is
    // what makes it fail.
    const std::string bad = std::string(R"({"id":"0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9",)") +
                            R"("name":"Show 2","tiles":[)" +
                            tileJson(R"({"take":{}})", R"("size":"large")") + "]}";
    // The good deck comes first, so the throw shows that decks already read are not handed back
    // either.
    EXPECT_ANY_THROW(Json::parse("[" + good + "," + bad + "]").get<std::vector<Deck>>());
    // A deck without a tiles member is refused; it is not read as an empty one.
    EXPECT_ANY_THROW(Json::parse(R"([{"id":"0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9","name":"x"}])")
                         .get<std::vector<Deck>>());
}

}  // namespace
}  // namespace qm
