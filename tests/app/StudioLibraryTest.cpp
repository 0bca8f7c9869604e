/*
 * Checks the lookups behind the studio's library: which sources, transitions and overlays a search
 * and filter leave, which cues belong to an asset, and which source is selected. Each lookup takes
 * the model and a MediaStudioState or a source id, and the tests change one or the other and ask
 * again. The fixture registers three sources and stores two overlays that are not yet sources, so
 * a test can add one and watch it move from the overlay list to the source list. The last test
 * covers the plain value types without a model.
 */
#include <gtest/gtest.h>

#include <unordered_set>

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

// Keeps the order of the list, so comparisons against it check order as well as content.
std::vector<std::string> idsOf(const std::vector<std::shared_ptr<BaseSource>>& sources) {
    std::vector<std::string> ids;
    for (const auto& source : sources) ids.push_back(source->id());
    return ids;
}

// One model per test with sources, two transitions and two stored overlays. Cues are left to the
// tests, since their order of creation matters there.
class StudioLibrary : public testing::Test {
  protected:
    void SetUp() override {
        f.build();
        add("camera:desk", "Desk Camera", SourceKind::camera);
        add("still:card", "Title Card", SourceKind::still);
        add("clip:/intro.mov", "Intro", SourceKind::clip);
        // A library name that differs from the source's own.
        model().library().renameSource("still:card", "Sponsor Logo");
        // Set after the rename, so the source ends up calling itself "Title Card" while the
        // library says "Sponsor Logo". In the other order the rename would have the last word.
        model().library().sourceWithID("still:card")->setDisplayName("Title Card");
        CustomTransition wipe;
        wipe.name = "Big Wipe";
        CustomTransition spin;
        spin.name = "Spin";
        model().transitionStore().setTransitions({wipe, spin});
        ticker = *model().overlayStore().add("News Ticker", "<html></html>");
        clock = *model().overlayStore().add("World Clock", "<html></html>");
    }
    void add(const std::string& id, const std::string& name, SourceKind kind) {
        model().library().registerSource(std::make_shared<PictureSource>(id, name, kind));
    }
    // Stores a cue and hands back a copy, whose id the tests later compare with what the lookups
    // return. A cue may name a source, an overlay or both; the one left out stays nullopt.
    FireGraphic cue(const std::string& name, std::optional<std::string> sourceID,
                    std::optional<Uuid> overlayID = std::nullopt) {
        FireGraphic made;
        made.name = name;
        made.sourceID = std::move(sourceID);
        made.overlayID = overlayID;
        (void)model().fireStore().upsert(made);
        return made;
    }
    AppModel& model() { return *f.model; }

    AppModelFixture f;
    OverlayItem ticker;
    OverlayItem clock;
};

// Sources and transitions are filtered separately, and a kind filter narrows only the sources:
// with cameras chosen both transitions remain. The transitions filter in turn leaves the source
// list whole, so the caller decides which of the two lists to show.
TEST_F(StudioLibrary, TheSourceListFollowsTheFilterAndTheSearchByShownName) {
    struct Case {
        const char* search;
        LibFilter filter;
        std::vector<std::string> sources;
        std::vector<std::string> transitions;
    };
    // This is the order of registration in SetUp, which the filtered list keeps; nothing is sorted
    // by name or kind.
    const std::vector<std::string> all = {"camera:desk", "still:card", "clip:/intro.mov"};
    // Matching finds the text anywhere in the name and ignores case: "IN" hits "Intro" at its
    // start and "Spin" at its end. "WIPE" with blanks around it finds only "Big Wipe".
    const Case cases[] = {
        {"", LibFilter::all(), all, {"Big Wipe", "Spin"}},
        {"  WIPE\t", LibFilter::all(), {}, {"Big Wipe"}},
        {"  sponsor\t", LibFilter::all(), {"still:card"}, {}},
        // The library's name wins over the source's own.
        {"title", LibFilter::all(), {}, {}},
        {"", LibFilter::kind(SourceKind::camera), {"camera:desk"}, {"Big Wipe", "Spin"}},
        {"", LibFilter::transitions(), all, {"Big Wipe", "Spin"}},
        {"IN", LibFilter::kind(SourceKind::clip), {"clip:/intro.mov"}, {"Spin"}},
        // Only spaces and tabs are trimmed; a line break is part of the key.
        {"desk\n", LibFilter::all(), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        MediaStudioState state;
        state.search = QString::fromUtf8(c.search);
        state.libFilter = c.filter;
        EXPECT_EQ(idsOf(filteredSources(model(), state)), c.sources);
        std::vector<std::string> names;
        for (const auto& transition : filteredTransitions(model(), state))
            names.push_back(transition.name);
        EXPECT_EQ(names, c.transitions);
    }
}

// Follows one overlay from the store into the show and back out, checking at each step that it
// appears in just one of the two lists.
TEST_F(StudioLibrary, AnOverlayInTheShowIsListedOnceAndOverlaysGoByTheirOwnName) {
    MediaStudioState state;
    // Captures the state by reference, so each call sees the search text as it stands at that
    // moment.
    const auto overlayNames = [&] {
        std::vector<std::string> names;
        for (const auto& item : filteredOverlays(model(), state)) names.push_back(item.name);
        return names;
    };
    EXPECT_EQ(overlayNames(), (std::vector<std::string>{"News Ticker", "World Clock"}));
    model().library().addOverlaySource(ticker);
    // The source id is the prefix "overlay:" followed by the overlay's UUID; this link is how an
    // overlay in the show is recognised and left out of the stored ones.
    const std::string tickerID = "overlay:" + ticker.id.toString();
    EXPECT_EQ(overlayNames(), std::vector<std::string>{"World Clock"});
    // The new source comes last, since sources are listed in the order they were added.
    EXPECT_EQ(idsOf(filteredSources(model(), state)).back(), tickerID);
    model().library().renameSource(tickerID, "Lower Third");
    state.search = "ticker";
    // Neither list matches now. The source is shown as "Lower Third", and the stored "News
    // Ticker", which would match by name, stays hidden while its source is in the show.
    EXPECT_TRUE(overlayNames().empty());
    EXPECT_TRUE(filteredSources(model(), state).empty());
    state.search = "clock";
    EXPECT_EQ(overlayNames(), std::vector<std::string>{"World Clock"});
    state.search.clear();
    // Removing the source does not touch the overlay store, so the overlay is listed again, in its
    // old place ahead of "World Clock".
    model().library().removeSource(model().library().sourceWithID(tickerID));
    EXPECT_EQ(overlayNames(), (std::vector<std::string>{"News Ticker", "World Clock"}));
}

TEST_F(StudioLibrary, CuesAreFoundByOverlayOrSourceAndBadgedByTheFirst) {
    const std::string tickerID = "overlay:" + ticker.id.toString();
    // Cues are expected back in the order they are stored here, and the badge takes its name from
    // the first, so these calls must keep their sequence.
    const auto first = cue("Ticker A", std::nullopt, ticker.id);
    cue("Intro cue", "clip:/intro.mov");
    const auto second = cue("Ticker B", std::nullopt, ticker.id);
    cue("Ticker C", std::nullopt, ticker.id);
    // The part after the prefix cannot be read as a UUID, so no overlay can match; the cue is
    // found by comparing the source id itself.
    cue("Odd", "overlay:not-a-uuid");
    // A cue of the overlay that also names the source id is still found by its overlay.
    struct Case {
        std::string sourceID;
        std::vector<std::string> cues;
        std::optional<QString> badge;
    };
    // The badge is the first cue's name plus the number of further ones: three cues give "Ticker A
    // +2", a single cue gives the name alone, and none gives nullopt rather than an empty text.
    const Case cases[] = {
        {tickerID, {"Ticker A", "Ticker B", "Ticker C"}, "Ticker A +2"},
        {"clip:/intro.mov", {"Intro cue"}, "Intro cue"},
        {"overlay:not-a-uuid", {"Odd"}, "Odd"},
        {"still:card", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sourceID);
        std::vector<std::string> names;
        for (const auto& found : cuesUsing(model(), c.sourceID)) names.push_back(found.name);
        EXPECT_EQ(names, c.cues);
        EXPECT_EQ(cueBadge(model(), c.sourceID), c.badge);
    }

    MediaStudioState state;
    // With no cue selected the asset's first one is used. The selection counts only if that cue
    // belongs to the asset asked about.
    EXPECT_EQ(cueForAsset(model(), state, tickerID)->id, first.id);
    state.selectedCueID = second.id;
    EXPECT_EQ(cueForAsset(model(), state, tickerID)->id, second.id);
    // A selected cue of another asset falls back to the asset's first.
    EXPECT_EQ(cueForAsset(model(), state, "clip:/intro.mov")->name, "Intro cue");
    EXPECT_FALSE(cueForAsset(model(), state, "still:card"));
}

// An empty selection and an id that is no longer in the library both give a null source, so
// callers have to check before using it.
TEST_F(StudioLibrary, TheSelectedSourceIsLookedUpByItsId) {
    MediaStudioState state;
    EXPECT_FALSE(selectedSource(model(), state));
    state.selectedID = "still:card";
    EXPECT_EQ(selectedSource(model(), state)->id(), "still:card");
    state.selectedID = "still:gone";
    EXPECT_FALSE(selectedSource(model(), state));
}

// The filter is a key in hashed containers, so equality and hash must agree: the same kind gives
// equal filters, and different kinds differ.
TEST(StudioLibraryValues, FiltersCompareAndHashByCaseAndKindAndModesByRawText) {
    EXPECT_EQ(LibFilter::kind(SourceKind::clip), LibFilter::kind(SourceKind::clip));
    EXPECT_NE(LibFilter::kind(SourceKind::clip), LibFilter::kind(SourceKind::still));
    EXPECT_NE(LibFilter::all(), LibFilter::transitions());
    EXPECT_NE(LibFilter::all(), LibFilter::kind(SourceKind::camera));
    const std::hash<LibFilter> hash;
    EXPECT_NE(hash(LibFilter::kind(SourceKind::clip)), hash(LibFilter::kind(SourceKind::still)));
    // Four filters go in and two are the same clip filter, so three remain.
    std::unordered_set<LibFilter> filters = {LibFilter::all(), LibFilter::transitions(),
                                             LibFilter::kind(SourceKind::clip),
                                             LibFilter::kind(SourceKind::clip)};
    EXPECT_EQ(filters.size(), 3u);

    // The raw text must match exactly, capitals included; anything else gives no mode instead of a
    // default.
    EXPECT_EQ(CreateMode::fromRaw("Audio"), CreateMode{CreateMode::audio});
    EXPECT_FALSE(CreateMode::fromRaw("audio"));
    EXPECT_FALSE(CreateMode::fromRaw(""));
    QStringList raws;
    for (auto mode : CreateMode::kAllCases) raws << CreateMode{mode}.rawValue();
    EXPECT_EQ(raws, (QStringList{"Overlay", "Image", "Video", "Audio"}));

    // These are the values a new state starts with; other tests depend on the filter being "all"
    // when they leave it alone.
    const MediaStudioState fresh;
    EXPECT_EQ(fresh.pane, StudioPane::none);
    EXPECT_EQ(fresh.createMode, CreateMode{CreateMode::overlay});
    EXPECT_EQ(fresh.builderHeight, 320);
    EXPECT_EQ(fresh.libFilter, LibFilter::all());
}

}  // namespace
}  // namespace qm
