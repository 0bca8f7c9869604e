/*
 * Checks the two conversions behind the tile settings sheet, without any widget: draftOf turns a
 * stored tile into editable values, and savedTile merges an edited draft back into the original
 * tile. Loading fills gaps with defaults, while saving drops values that say nothing, so the two
 * are not exact inverses. Both tests run tables of cases, and the saving table starts each case
 * from a fresh draft of the same tile.
 */
#include <gtest/gtest.h>

#include "ui/deck/TileSettingsDraft.h"
#include "ui/kit/Theme.h"

namespace qm {
namespace {

TEST(TileSettingsDraft, LoadingTakesTheKindsDefaultSizeAndOnlyAReadableColour) {
    struct Case {
        const char* name;
        DeckTile tile;
        int w, h;
        bool useColor;
    };
    DeckTile plain;
    DeckTile strip;
    strip.action = DeckAction::withText(DeckAction::Case::channelStrip, "mic");
    DeckTile large;
    large.size = TileSize::large;
    large.colorHex = "#00ff00";
    DeckTile unreadable;
    // The three-digit form is one QColor itself would parse, but a draft accepts only the
    // six-digit form and otherwise treats the tile as having no colour.
    unreadable.colorHex = "#0f0";
    DeckTile saved;
    // Twelve columns are cut to the limit of 8, while 3 rows are within range and stay.
    saved.cellW = 12;
    saved.cellH = 3;
    const std::vector<Case> cases = {
        {"no cells: 2 x 2", plain, 2, 2, false},
        {"a channel strip: 2 x 4", strip, 2, 4, false},
        {"a large size: its square, with its colour", large, 4, 4, true},
        {"an unreadable colour: Custom off", unreadable, 2, 2, false},
        {"saved cells, clamped", saved, 8, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto draft = draftOf(c.tile);
        EXPECT_EQ(draft.cellW, c.w);
        EXPECT_EQ(draft.cellH, c.h);
        EXPECT_EQ(draft.useColor, c.useColor);
        if (!c.useColor) {
            // The draft still holds a usable colour with Custom off, so switching it on starts
            // from the theme's blue.
            EXPECT_EQ(draft.color, themeColor(ThemeColor::blue));
        }
    }
    EXPECT_EQ(draftOf(large).color, QColor(0, 255, 0));
}

TEST(TileSettingsDraft, SavingStoresCellsAlwaysAndTheOptionalFieldsOnlyWhenTheyMeanSomething) {
    // Carries a colour for the Custom-off case to remove, and a transition, position and sound
    // mode that no case edits, so that their survival can be checked. It has no cells, so its
    // draft starts at 2 x 2.
    DeckTile original;
    original.colorHex = "#123456";
    original.takeTransitionID = Uuid::generate();
    original.gridX = 3;
    original.gridY = 1;
    original.soundMode = SoundTileMode::loop;
    struct Case {
        const char* name;
        std::function<void(TileSettingsDraft&)> change;
        std::function<void(const DeckTile&)> check;
    };
    // Labels are trimmed and dropped when nothing is left, whereas the symbol keeps its blanks. In
    // the colour case, half of 255 is 127.5, which is cut to 127 and written as 7f rather than
    // rounded up to 80; the alpha of 0.3 leaves no trace in the stored text.
    const std::vector<Case> cases = {
        {"cells stored though unchanged", [](TileSettingsDraft&) {},
         [](const DeckTile& t) {
             EXPECT_EQ(t.cellW, 2);
             EXPECT_EQ(t.cellH, 2);
         }},
        {"alias trimmed of blanks and tabs", [](auto& d) { d.alias = " \tName  "; },
         [](const DeckTile& t) { EXPECT_EQ(t.label, "Name"); }},
        {"an alias of blanks is no label", [](auto& d) { d.alias = "   "; },
         [](const DeckTile& t) { EXPECT_FALSE(t.label); }},
        {"the symbol is not trimmed", [](auto& d) { d.symbol = " star.fill "; },
         [](const DeckTile& t) { EXPECT_EQ(t.symbol, " star.fill "); }},
        {"a shown label stores no hideLabel", [](auto& d) { d.hideLabel = false; },
         [](const DeckTile& t) { EXPECT_FALSE(t.hideLabel.has_value()); }},
        {"a hidden label stores true", [](auto& d) { d.hideLabel = true; },
         [](const DeckTile& t) { EXPECT_EQ(t.hideLabel, true); }},
        {"Custom off stores no colour", [](auto& d) { d.useColor = false; },
         [](const DeckTile& t) { EXPECT_FALSE(t.colorHex); }},
        {"sRGB green 0.5 is 7f, opacity dropped",
         [](auto& d) { d.color = QColor::fromRgbF(1.0f, 0.5f, 0.0f, 0.3f); },
         [](const DeckTile& t) { EXPECT_EQ(t.colorHex, "#ff7f00"); }},
        {"the rest of the tile is kept", [](TileSettingsDraft&) {},
         [&](const DeckTile& t) {
             EXPECT_EQ(t.id, original.id);
             EXPECT_EQ(t.takeTransitionID, original.takeTransitionID);
             EXPECT_EQ(t.gridX, 3);
             EXPECT_EQ(t.gridY, 1);
             EXPECT_EQ(t.soundMode, SoundTileMode::loop);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto draft = draftOf(original);
        c.change(draft);
        // The original is passed along with the draft because the fields the draft does not edit,
        // such as the id, are taken from it.
        c.check(savedTile(original, draft));
    }
    // Choosing the symbol already set clears it; choosing another one sets that.
    EXPECT_EQ(toggledSymbol("star.fill", "star.fill"), "");
    EXPECT_EQ(toggledSymbol("", "star.fill"), "star.fill");
}

}  // namespace
}  // namespace qm
