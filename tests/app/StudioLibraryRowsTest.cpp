/*
 * Builds a model holding sources, stored overlays and a transition, asks libraryRows for the list
 * under different search and filter states, and compares the result as short tagged strings. The
 * fixture fills the library, the overlay store and the transition store before each test, and the
 * tests change little beyond the MediaStudioState they pass in. A further check compares row ids
 * across two calls. The last test needs no model: it covers the filter options and the two text
 * helpers, and for a while it changes the process-wide number locale.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "AppModelFixture.h"
#include "app/StudioLibrary.h"
#include "media/FireGraphicStore.h"
#include "scene/BaseSource.h"
#include "sources/OverlayStore.h"
#include "switcher/TransitionStore.h"

namespace qm {
namespace {

using test::AppModelFixture;
using test::PictureSource;

// Rows as "H:TITLE", "T:name", "S:id", "O:name" or "E:text".
std::vector<std::string> shown(const std::vector<LibraryRow>& rows) {
    // The kind decides which member may be read: transition, source and overlay are followed as
    // pointers only under their own kind, while headers and empty texts carry plain text. A new
    // kind needs its own case here, or its rows would vanish from the compared list without a
    // sign.
    std::vector<std::string> out;
    for (const LibraryRow& row : rows) {
        switch (row.kind) {
            case LibraryRow::Kind::header:
                out.push_back("H:" + row.text.toStdString());
                break;
            case LibraryRow::Kind::transition:
                out.push_back("T:" + row.transition->name);
                break;
            case LibraryRow::Kind::source:
                out.push_back("S:" + row.source->id());
                break;
            case LibraryRow::Kind::overlay:
                out.push_back("O:" + row.overlay->name);
                break;
            case LibraryRow::Kind::emptyText:
                out.push_back("E:" + row.text.toStdString());
                break;
        }
    }
    return out;
}

// Holds one model per test, with one source of each kind used below, one overlay that is also a
// source, and one overlay that is only stored. The expected lists rely on exactly this content.
class StudioLibraryRows : public testing::Test {
  protected:
    // The model must be built first, because model() dereferences what build() creates. The
    // overlay has to be in its store before it can become a source, and has to be a source before
    // it can be renamed.
    void SetUp() override {
        f.build();
        // Registered out of section order: the sections put them in order.
        add("browser:wiki", "Wiki Page", SourceKind::browser);
        add("ndi:cam", "Stage NDI", SourceKind::ndi);
        add("app:editor", "Code Editor", SourceKind::application);
        add("window:chat", "Chat Window", SourceKind::window);
        add("display:1", "Main Display", SourceKind::display);
        add("rtsp:door", "Door Cam", SourceKind::rtsp);
        add("camera:desk", "Desk Camera", SourceKind::camera);
        add("still:card", "Title Card", SourceKind::still);
        add("clip:/intro.mov", "Intro Clip", SourceKind::clip);
        // The copies are kept because the store assigns the ids: ticker.id is needed below to work
        // out the source id.
        ticker = *model().overlayStore().add("News Ticker", "<html></html>");
        clock = *model().overlayStore().add("World Clock", "<html></html>");
        model().library().addOverlaySource(ticker);
        tickerID = overlaySourceID(ticker.id);
        model().library().renameSource(tickerID, "Ticker Source");
        CustomTransition wipe;
        wipe.name = "Big Wipe";
        model().transitionStore().setTransitions({wipe});
    }
    void add(const std::string& id, const std::string& name, SourceKind kind) {
        model().library().registerSource(std::make_shared<PictureSource>(id, name, kind));
    }
    AppModel& model() { return *f.model; }

    AppModelFixture f;
    OverlayItem ticker, clock;
    std::string tickerID;
};

// Runs one table of searches and filters against the same model. An unfiltered list groups its
// rows under headers, and a filtered one has no headers.
TEST_F(StudioLibraryRows, TheListFollowsTheFilterAndTheSearch) {
    using V = std::vector<std::string>;
    // The left operand is a std::string so that + joins text. The hint row appears only under the
    // transitions filter; an unfiltered search without a match gives an empty list instead.
    const std::string hint = std::string("E:") + kNoTransitionsHint;
    struct Case {
        const char* name;
        const char* search;
        LibFilter filter;
        bool withTransitions;
        V rows;
    };
    // The search looks at names, not ids: "  CAM\t" is trimmed and matched without regard to case,
    // so it finds "Desk Camera" and "Door Cam" but not "Stage NDI", although that one's id is
    // "ndi:cam". The overlay that is also a source appears once, as its S: row, and no O: row
    // follows for it.
    const Case cases[] = {
        {"every section in order, empty ones left out",
         "",
         LibFilter::all(),
         true,
         {"H:TRANSITIONS", "T:Big Wipe",     "H:CLIPS",         "S:clip:/intro.mov", "H:OVERLAYS",
          "S:" + tickerID, "O:World Clock",  "H:STILLS & TEXT", "S:still:card",      "H:CAMERAS",
          "S:camera:desk", "H:IP CAMERAS",   "S:rtsp:door",     "H:DISPLAYS",        "S:display:1",
          "H:WINDOWS",     "S:window:chat",  "H:APPS",          "S:app:editor",      "H:NDI",
          "S:ndi:cam",     "H:WEB BROWSERS", "S:browser:wiki"}},
        {"a search with spaces and capitals",
         "  CAM\t",
         LibFilter::all(),
         true,
         {"H:CAMERAS", "S:camera:desk", "H:IP CAMERAS", "S:rtsp:door"}},
        {"no match: no rows, no header", "zzz", LibFilter::all(), true, {}},
        {"an overlay section of stored overlays alone",
         "clock",
         LibFilter::all(),
         true,
         {"H:OVERLAYS", "O:World Clock"}},
        {"overlay sources first, then the stored ones; no header",
         "",
         LibFilter::kind(SourceKind::overlay),
         true,
         {"S:" + tickerID, "O:World Clock"}},
        {"one kind, no header", "", LibFilter::kind(SourceKind::camera), true, {"S:camera:desk"}},
        {"one kind, no match, no empty text", "zzz", LibFilter::kind(SourceKind::still), true, {}},
        {"browsers and apps have no filter of their own",
         "",
         LibFilter::kind(SourceKind::window),
         true,
         {"S:window:chat"}},
        {"transitions", "", LibFilter::transitions(), true, {"T:Big Wipe"}},
        {"no transition matches", "spin", LibFilter::transitions(), true, {hint}},
        {"no transitions at all", "", LibFilter::transitions(), false, {hint}},
        {"no transitions: no TRANSITIONS header",
         "intro",
         LibFilter::all(),
         false,
         {"H:CLIPS", "S:clip:/intro.mov"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is emptied and not filled again, so cases without transitions have to stay at
        // the end of the table. A later case expecting "T:Big Wipe" would find nothing.
        if (!c.withTransitions) model().transitionStore().setTransitions({});
        MediaStudioState state;
        state.search = QString::fromUtf8(c.search);
        state.libFilter = c.filter;
        EXPECT_EQ(shown(libraryRows(model(), state)), c.rows);
    }
}

// A view that keeps its selection or scroll position by row id needs both properties: no two rows
// with one id, and the same id for the same row when the list is built again.
TEST_F(StudioLibraryRows, RowIdsAreUniqueAndStable) {
    MediaStudioState state;
    // A fresh state has no search and no filter, so this is the full list of 23 rows: 11 headers
    // and 12 items. The headers' ids take part in the uniqueness check too.
    const auto first = libraryRows(model(), state);
    // An overlay source and its stored overlay share the UUID; their rows must not share an id.
    std::set<std::string> ids;
    // insert() reports false in second when the id is already in the set, so a duplicate fails
    // here and prints the id concerned.
    for (const auto& row : first) EXPECT_TRUE(ids.insert(row.id).second) << row.id;
    const auto again = libraryRows(model(), state);
    // This one is an ASSERT because the loop indexes both lists by the same i; with a shorter
    // second list it would read past the end.
    ASSERT_EQ(again.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(again[i].id, first[i].id);
}

TEST(StudioLibraryTexts, FilterEntriesTransitionDetailAndCueSummary) {
    std::vector<std::string> labels;
    for (const auto& option : kLibraryFilterOptions) labels.push_back(option.label);
    EXPECT_EQ(labels,
              (std::vector<std::string>{"All types", "Clips", "Overlays", "Stills & text",
                                        "Cameras", "Displays", "Windows", "NDI", "Transitions"}));
    // The positions follow the labels above: index 3 is "Stills & text" and index 8 is
    // "Transitions". This ties label and filter together, so moving an option means changing both
    // checks.
    EXPECT_EQ(kLibraryFilterOptions[3].filter, LibFilter::kind(SourceKind::still));
    EXPECT_EQ(kLibraryFilterOptions[8].filter, LibFilter::transitions());

    CustomTransition transition;
    transition.duration = 2;
    transition.cutPoint = 0.45;
    // The duration keeps one decimal even when whole, so 2 becomes "2.0s", and the cut point is a
    // fraction shown as a percentage, so 0.45 becomes 45%.
    EXPECT_EQ(transitionDetail(transition), "2.0s · cut at 45%");
    // A German desktop writes decimal commas in C's own formatting.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns null where the German locale is not installed and leaves the old one in
    // force. The check below then still covers Qt's default locale, and its message tells which
    // situation applied.
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(transitionDetail(transition), "2.0s · cut at 45%") << "German C locale: " << german;
    // Both locales are process-wide, so they are put back before anything else is formatted. The
    // check above is an EXPECT, not an ASSERT, so a failure still reaches these lines.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, before.c_str());

    using Move = LayerAnimation::Move;
    struct Case {
        Move enter, exit;
        double seconds;
        const char* summary;
    };
    // Zero and negative lengths both read "until toggled". Fractions are cut off, not rounded, so
    // 7.9 gives "7s". The value 1e12 lies far beyond a 32-bit int, whose maximum is 2147483647, so
    // the conversion needs a wider type.
    const Case cases[] = {
        {Move::pop, Move::fade, 8, "Pop (scale) in · Fade out · 8s"},
        {Move::none, Move::slideBottom, 0, "None (cut) in · Slide from bottom out · until toggled"},
        {Move::slideLeft, Move::none, -3, "Slide from left in · None (cut) out · until toggled"},
        {Move::fade, Move::fade, 7.9, "Fade in · Fade out · 7s"},
        {Move::fade, Move::fade, 1e12, "Fade in · Fade out · 1000000000000s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        FireGraphic cue;
        cue.enterMove = c.enter;
        cue.exitMove = c.exit;
        cue.durationSeconds = c.seconds;
        EXPECT_EQ(cueSummary(cue), QString::fromUtf8(c.summary));
    }
}

}  // namespace
}  // namespace qm
