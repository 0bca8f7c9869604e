/*
 * Checks the sheet from which tiles are added to the deck: what it lists, how its filter narrows
 * that, and what a press on an add button does. The fixture seeds the model with two stream
 * destinations and a microphone channel, whose rows the tests look for by title. Some tests go
 * through the visible sheet, others call paletteSections on the deck view directly to reach the
 * rows' actions and symbols. Section numbers in those calls follow the header order asserted in
 * the sections test.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "DeckFixture.h"
#include "app/LayoutStore.h"
#include "audio/AudioMixerEngine.h"
#include "outputs/StreamDestinationStore.h"
#include "ui/deck/DeckPaletteSheet.h"
#include "ui/kit/Collapsible.h"
#include "ui/kit/FilterField.h"

namespace qm {
namespace {

using Case = DeckAction::Case;
using Titles = std::vector<std::string>;

class PaletteTest : public ::testing::Test {
  protected:
    PaletteTest() {
        StreamDestination twitch;
        twitch.name = "Twitch";
        d.model().streamStore().add(twitch);
        // The empty name checks that a row is still listed, with a title that ends after "Go live:
        // ".
        StreamDestination unnamed;
        unnamed.name = "";
        d.model().streamStore().add(unnamed);
        test::addOnAirMic(d.model());
    }
    std::unique_ptr<DeckPaletteSheet> open() {
        auto sheet = std::make_unique<DeckPaletteSheet>(d.services());
        sheet->show();
        return sheet;
    }
    // The titles are read only after settle(), so that whatever the text change has queued is
    // already applied.
    Titles filtered(DeckPaletteSheet& sheet, const QString& filter) {
        sheet.filter()->field()->setText(filter);
        d.settle();
        return sheet.shownTitles();
    }
    static bool has(const Titles& titles, const std::string& title) {
        return std::find(titles.begin(), titles.end(), title) != titles.end();
    }
    test::DeckFixture d;
};

TEST_F(PaletteTest, TheFilterReadsOnlyTitlesTrimmedAndWithoutCase) {
    auto sheet = open();
    const Titles all = sheet->shownTitles();
    EXPECT_TRUE(has(all, "TAKE"));
    EXPECT_TRUE(has(all, "Go live: Twitch"));
    EXPECT_TRUE(has(all, "Go live: "));
    // A filter of blanks trims to nothing and hides no row.
    EXPECT_EQ(filtered(*sheet, "   "), all);
    // Hides the file's `Case` alias for DeckAction::Case within this test.
    struct Case {
        QString filter;
        Titles expected;
    };
    // "switch" finds nothing although a section is headed "Switching", so headers do not count as
    // matches. The two "Go live" rows come back in the order their destinations were added.
    for (const auto& c : {Case{" take ", {"TAKE"}}, Case{"Take", {"TAKE"}}, Case{"scissors", {}},
                          Case{"switch", {}}, Case{"GO LIVE", {"Go live: Twitch", "Go live: "}}}) {
        SCOPED_TRACE(c.filter.toStdString());
        EXPECT_EQ(filtered(*sheet, c.filter), c.expected);
        // Headers stay in place even when the filter leaves their sections without a row.
        EXPECT_EQ(sheet->sectionHeaders().size(), 10u);
    }
    // Every channel's on-air row, the sound channel's included, and nothing else.
    const Titles air = filtered(*sheet, "air");
    EXPECT_TRUE(has(air, "Mic AIR (on-air mute)"));
    EXPECT_EQ(air.size(), d.model().audioMixer().channels().size());
    for (const auto& title : air) EXPECT_NE(title.find(" AIR (on-air mute)"), std::string::npos);
    ASSERT_TRUE(sheet->group("mic"));
    // Matching rows inside a group does not unfold it; the titles are listed all the same.
    EXPECT_FALSE(sheet->group("mic")->expanded());
}

TEST_F(PaletteTest, SectionsListTheirRowsAndNotesInOrder) {
    auto sheet = open();
    EXPECT_EQ(sheet->sectionHeaders(),
              (Titles{"Switching", "Scenes", "Presenter", "Recording & streaming", "Audio outputs",
                      "Audio mixer", "Graphics", "Transitions (fire over program)", "Sounds",
                      "Outputs"}));
    const Titles notes = sheet->notes();
    ASSERT_GE(notes.size(), 4u);
    EXPECT_EQ(notes[0], "No saved scenes yet.");
    EXPECT_EQ(notes[3],
              "Right-click a sound tile on the deck to choose what a second press does: restart, "
              "stop, or loop.");
    // A filter that matches no row leaves the notes untouched.
    EXPECT_EQ(filtered(*sheet, "zzz").size(), 0u);
    EXPECT_EQ(sheet->notes(), notes);

    const auto sections = paletteSections(d.model().deck().deckView());
    const auto& outputs = sections[4];
    ASSERT_GE(outputs.rows.size(), 3u);
    EXPECT_EQ(outputs.rows.front().title, "Program out (master fader + mute)");
    EXPECT_EQ(outputs.rows[1].action,
              DeckAction::withText(Case::masterStrip, "monitor.headphones"));
    EXPECT_EQ(outputs.rows.back().title, "Restart audio engines");
    const auto& mixerGroups = sections[5].groups;
    // Found by id, since the microphone's place among the mixer's groups is not what is being
    // tested.
    const auto mic = std::find_if(mixerGroups.begin(), mixerGroups.end(),
                                  [](const PaletteGroup& g) { return g.id == "mic"; });
    ASSERT_NE(mic, mixerGroups.end());
    Titles micRows;
    for (const auto& row : mic->rows) micRows.push_back(row.title);
    EXPECT_EQ(micRows, (Titles{"Mic AIR (on-air mute)", "Mic CUE (solo in headphones)",
                               "Mic MON (monitor)", "Mic AFV (audio follows video)",
                               "Mic level fader", "Mic FULL STRIP (meter + fader + routes)"}));
    EXPECT_EQ(mic->rows[0].action, DeckAction::channelRoute("mic", ChannelRoute::air));
    // A channel with an empty name still gets its rows, and their titles then begin with the space
    // that would follow the name. Its group is the last one.
    d.model().audioMixer().addSourceChannel("blank", "", "mic", false, std::nullopt);
    const auto again = paletteSections(d.model().deck().deckView())[5].groups;
    EXPECT_EQ(again.back().rows[0].title, " AIR (on-air mute)");
}

TEST_F(PaletteTest, AScenesIconFollowsItsDesigns) {
    MixerScene portrait;
    portrait.name = "Phone";
    // An empty list is enough: having a vertical design at all chooses the portrait icon, whatever
    // it contains. The second scene leaves the field unset and gets the ordinary one.
    portrait.verticalLayers = std::vector<LayerState>{};
    d.model().layoutStore().setLayouts({portrait, MixerScene{}});
    const auto rows = paletteSections(d.model().deck().deckView())[1].rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].symbol, "rectangle.portrait");
    EXPECT_EQ(rows[1].symbol, "rectangle.3.group");
    // The note about having no saved scenes disappears once there is one.
    EXPECT_FALSE(paletteSections(d.model().deck().deckView())[1].note);
}

TEST_F(PaletteTest, EachPressAddsATileAndTheCheckMarkLastsFromTheFirstPress) {
    auto sheet = open();
    const std::size_t before = d.active().tiles.size();
    QTest::mouseClick(sheet->addButton("TAKE"), Qt::LeftButton);
    // The check mark is keyed by the row's title joined directly to its symbol name, here "TAKE"
    // and "arrow.right.square.fill".
    EXPECT_TRUE(sheet->showsCheck("TAKEarrow.right.square.fill"));
    d.f.queue.advance(0.6);
    QTest::mouseClick(sheet->addButton("TAKE"), Qt::LeftButton);
    EXPECT_EQ(d.active().tiles.size(), before + 2);
    EXPECT_EQ(d.active().tiles.back().action, DeckAction::plain(Case::take));
    EXPECT_FALSE(d.active().tiles.back().label);
    // Now 1.21 s have passed since the first press but only 0.61 s since the second. The mark is
    // gone, so the second press did not start its time afresh.
    d.f.queue.advance(0.61);
    EXPECT_FALSE(sheet->showsCheck("TAKEarrow.right.square.fill"));
    EXPECT_TRUE(sheet->isVisible());
}

}  // namespace
}  // namespace qm
