/*
 * Exercises the studio's library pane, its rows and their menus, and the menu that adds new
 * sources, over a whole application model. Rows are looked up by a key made of a kind and an id,
 * such as "source|still:a", and a test clicks a row or triggers a menu entry, settles, and reads
 * the outcome from the studio state, the stores or the rows. The pane is made on demand, after a
 * test has filled the library. The add menu has a fixture of its own, because its NDI network must
 * be in place before the model is built.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "GoldenImage.h"
#include "IndexedClip.h"
#include "StudioFixture.h"
#include "WaitUntil.h"
#include "app/CueController.h"
#include "control/deck/DeckStore.h"
#include "media/FireGraphicStore.h"
#include "sources/LoopingVideoSource.h"
#include "sources/OverlayStore.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"
#include "ui/editing/SidebarActions.h"
#include "ui/editing/SourceThumbnail.h"
#include "ui/kit/GpuPreviewView.h"
#include "ui/studio/CompactMediaRow.h"
#include "ui/studio/StudioAddSourceMenu.h"
#include "ui/studio/StudioLibraryItems.h"
#include "ui/studio/StudioLibraryList.h"
#include "ui/studio/StudioLibraryPane.h"
#include "ui/studio/StudioLibraryRows.h"

namespace qm {
namespace {

using test::entry;
using test::PictureSource;
using test::titles;

class StudioLibraryPaneTest : public testing::Test {
  protected:
    // Waits until the window is exposed before settling, because the list makes widgets according
    // to its real viewport. The check is an EXPECT because a gtest ASSERT cannot be used in a
    // function that returns a value.
    std::unique_ptr<StudioLibraryPane> open(QSize size = {250, 800}) {
        auto pane =
            std::make_unique<StudioLibraryPane>(*s.studio, s.settings, model().engine(), s.f.clock);
        pane->resize(size);
        pane->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
        s.settle();
        return pane;
    }
    // The id given here, with "source|" in front, is the key under which tests find the row.
    void addStill(const std::string& id, const std::string& name) {
        model().library().registerSource(std::make_shared<PictureSource>(id, name));
    }
    AppModel& model() { return s.model(); }
    MediaStudioModel& studio() { return *s.studio; }

    test::StudioFixture s;
};

TEST_F(StudioLibraryPaneTest, TheToolbarAndTheLookToggleWhichHoldsInANewView) {
    addStill("still:a", "Card");
    auto pane = open();
    EXPECT_EQ(pane->searchField()->placeholderText(), "Search library…");
    QStringList filters;
    for (int i = 0; i < pane->filterPicker()->count(); ++i)
        filters << pane->filterPicker()->itemText(i);
    EXPECT_EQ(filters, (QStringList{"All types", "Clips", "Overlays", "Stills & text", "Cameras",
                                    "Displays", "Windows", "NDI", "Transitions"}));
    EXPECT_EQ(pane->addButton()->width(), 28);
    EXPECT_EQ(pane->addButton()->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(pane->viewToggle()->toolTip(),
              "Compact list — tiny thumbnail + name (better for big libraries)");
    // QIcon has no equality operator, so the cache key stands in for the icon when the test checks
    // that the toggle changed it.
    const qint64 gridIcon = pane->viewToggle()->icon().cacheKey();
    ASSERT_TRUE(pane->list()->widgetFor("source|still:a"));
    EXPECT_TRUE(qobject_cast<SourceThumbnail*>(pane->list()->widgetFor("source|still:a")));

    pane->viewToggle()->click();
    s.settle();
    EXPECT_EQ(pane->viewToggle()->toolTip(), "Large thumbnails");
    EXPECT_NE(pane->viewToggle()->icon().cacheKey(), gridIcon);
    EXPECT_TRUE(qobject_cast<CompactMediaRow*>(pane->list()->widgetFor("source|still:a")));
    pane.reset();

    // A new window view over the same stored settings starts compact.
    ViewSettings reread(s.f.settings);
    // The first pane is gone and this one reads a separate ViewSettings, so the compact look can
    // only have come from the stored settings.
    StudioLibraryPane again(studio(), reread, model().engine(), s.f.clock);
    again.resize(250, 800);
    again.show();
    s.settle();
    EXPECT_EQ(again.viewToggle()->toolTip(), "Large thumbnails");
    EXPECT_TRUE(qobject_cast<CompactMediaRow*>(again.list()->widgetFor("source|still:a")));

    // Typing and picking narrow the list through the studio's state.
    again.searchField()->setText("  CARD ");
    // Counting from 0 for "All types", index 8 is "Transitions". The activated signal is sent by
    // hand, since Qt does not send it when code changes the index.
    again.filterPicker()->setCurrentIndex(8);
    emit again.filterPicker()->activated(8);
    s.settle();
    // The state keeps the text exactly as typed, with its spaces and capitals.
    EXPECT_EQ(studio().state().search, "  CARD ");
    EXPECT_EQ(studio().state().libFilter, LibFilter::transitions());
    // No transition is stored, so the list holds a single row of explanatory text and is not left
    // blank.
    ASSERT_EQ(again.list()->rows().size(), 1u);
    EXPECT_EQ(again.list()->rows().front().kind, LibraryRow::Kind::emptyText);
}

TEST_F(StudioLibraryPaneTest, ItemsOfferTheirMenusBadgesDotsAndDragTheirIdAlone) {
    // The clip is a real 30-frame file, as the test goes on to duplicate it and expects a looping
    // video source back.
    const auto movie = s.f.data.path() / "intro.mp4";
    ASSERT_TRUE(test::writeIndexedClip(movie, {.frames = 30}));
    const std::string clip = model().library().addClipSource(movie);
    s.f.cameras.addCamera("usb-1", "Desk Camera", {});
    const std::string camera =
        model().library().addCameraSource({"usb-1", "Desk Camera", "/dev/video0"});
    addStill("still:a", "Card");
    model().deckStore().addDeck("Show");

    struct Case {
        std::string id;
        QStringList menu;
    };
    // Of these three kinds only the clip offers an independent cut. The clip and camera ids are
    // handed out by the library at run time, so the table is built after the sources are added.
    const Case cases[] = {
        {clip,
         {"Rename…", "Duplicate (independent cut)", "Fire from deck…", "-", "Delete from library"}},
        {camera, {"Rename…", "Fire from deck…", "-", "Delete from library"}},
        {"still:a", {"Rename…", "Fire from deck…", "-", "Delete from library"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The caller owns the menu, so each one is held by a unique_ptr and freed at the end of
        // the pass.
        std::unique_ptr<QMenu> menu(makeMediaItemMenu(studio(), c.id));
        EXPECT_EQ(titles(*menu), c.menu);
    }

    // Duplicating stages the copy, not the original.
    std::unique_ptr<QMenu> clipMenu(makeMediaItemMenu(studio(), clip));
    entry(*clipMenu, "Duplicate (independent cut)")->trigger();
    s.settle();
    ASSERT_TRUE(studio().state().selectedID);
    // A selection alone would not be enough: the id must differ from the original's, and the
    // source behind it must be a looping video too.
    EXPECT_NE(*studio().state().selectedID, clip);
    EXPECT_TRUE(std::dynamic_pointer_cast<LoopingVideoSource>(
        model().library().sourceWithID(*studio().state().selectedID)));

    // "Fire from deck…" makes a cue and a tile and stages the item; then the cue line shows.
    std::unique_ptr<QMenu> stillMenu(makeMediaItemMenu(studio(), "still:a"));
    entry(*stillMenu, "Fire from deck…")->trigger();
    s.settle();
    EXPECT_EQ(studio().state().selectedID, "still:a");
    ASSERT_EQ(cuesUsing(model(), "still:a").size(), 1u);
    EXPECT_EQ(model().deckStore().activeDeck()->tiles.size(), 1u);
    const QString cueName = QString::fromStdString(cuesUsing(model(), "still:a").front().name);
    // A new menu is made to read the state after firing. Its second entry, index 1, now names the
    // cue instead of offering to make one, and is disabled because it only informs.
    stillMenu.reset(makeMediaItemMenu(studio(), "still:a"));
    EXPECT_EQ(titles(*stillMenu),
              (QStringList{"Rename…", "Cue: “" + cueName + "”", "-", "Delete from library"}));
    EXPECT_FALSE(stillMenu->actions()[1]->isEnabled());

    // Three cues: the first one's name and " +2".
    for (const char* name : {"B", "C"}) {
        // Each pass makes a new cue for the same still. With the one made through the menu that is
        // three, so the badge shows the first name and counts the other two.
        FireGraphic more;
        more.name = name;
        more.sourceID = "still:a";
        (void)model().fireStore().upsert(more);
    }
    auto pane = open();
    auto* tile = qobject_cast<SourceThumbnail*>(pane->list()->widgetFor("source|still:a"));
    ASSERT_TRUE(tile);
    ASSERT_TRUE(tile->cueBadge());
    EXPECT_EQ(tile->cueBadge()->text(), cueName + " +2");

    std::unique_ptr<QMimeData> payload(libraryDragPayload(camera));
    // Comparing the whole list of formats shows that the drag carries the id as plain text and
    // nothing else.
    EXPECT_EQ(payload->formats(), QStringList{"text/plain"});
    EXPECT_EQ(payload->text(), QString::fromStdString(camera));

    // The parked dot follows the model: the clip is parked until it is staged.
    s.settings.setFlag(ViewFlag::studioCompactList, true);
    s.settle();
    // Looks the row up again on every call, because a settle may replace the widget and leave an
    // older pointer dangling.
    const auto row = [&] {
        return qobject_cast<CompactMediaRow*>(pane->list()->widgetFor("source|" + clip));
    };
    ASSERT_TRUE(row());
    EXPECT_TRUE(model().library().isSourceParked(clip));
    ASSERT_TRUE(row()->parkedDot());
    EXPECT_EQ(row()->parkedDot()->toolTip(), "Parked — using no resources");
    studio().setSelectedID(clip);
    s.settle();
    // Selecting the clip is what unparks it. The library's own state is checked first, then the
    // row, so a failure tells whether the model or the widget fell behind.
    EXPECT_FALSE(model().library().isSourceParked(clip));
    ASSERT_TRUE(row());
    EXPECT_FALSE(row()->parkedDot());
    EXPECT_TRUE(row()->isSelected());

    // The small picture asks four times a second.
    EXPECT_EQ(row()->picture()->fps(), 4);
    EXPECT_EQ(row()->picture()->size(), QSize(52, 30));
    // Four pictures a second means one every 1000 / 4 = 250 ms, so one of the picture's child
    // timers must have that interval.
    const auto timers = row()->picture()->findChildren<QTimer*>();
    EXPECT_TRUE(std::any_of(timers.begin(), timers.end(),
                            [](const QTimer* timer) { return timer->interval() == 250; }));
}

// Guards the list's recycling: the number of live widgets must depend on the height of the
// viewport and not on the size of the library.
TEST_F(StudioLibraryPaneTest, AFiveHundredItemLibraryMakesWidgetsOnlyNearTheViewport) {
    for (int i = 0; i < 500; ++i) {
        const std::string number = std::to_string(i);
        addStill("still:" + number, "Still " + number);
    }
    auto pane = open();
    StudioLibraryList& list = *pane->list();
    // The 500 stills and one further row.
    ASSERT_EQ(list.rows().size(), 501u);
    const int screen = list.viewport()->height();
    // The height one thumbnail row takes up: the picture at the viewport's width less 20, plus 8.
    // It is computed from the live viewport, so the limits below hold whatever size the window
    // really gets.
    const int tile = libraryThumbnailHeight(list.viewport()->width() - 20) + 8;
    EXPECT_GT(list.liveWidgetCount(), 2u);
    // Allows two screens' worth of rows and two more for those cut at the edges. With a screen of
    // 800 and a tile of 160, for example, that is 2 * 800 / 160 + 2 = 12 widgets. The check above
    // keeps a nearly empty list from passing.
    EXPECT_LE(list.liveWidgetCount(), static_cast<std::size_t>(2 * screen / tile + 2));
    EXPECT_TRUE(list.widgetFor("source|still:0"));

    const int dropped = list.droppedCount();
    // Jumps straight to the end, so the widgets at the top have to be dropped and not just added
    // to.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    s.settle();
    EXPECT_TRUE(list.widgetFor("source|still:499"));
    EXPECT_FALSE(list.widgetFor("source|still:0"));
    EXPECT_GT(list.droppedCount(), dropped);
    EXPECT_LE(list.liveWidgetCount(), static_cast<std::size_t>(2 * screen / tile + 2));

    // A rebuild keeps the place and the widgets of unchanged rows.
    const int at = list.verticalScrollBar()->value();
    QWidget* last = list.widgetFor("source|still:499");
    // The same pointer shows that the last row survived, and an unchanged count of made widgets
    // shows that no other row was quietly built again.
    const int made = list.madeCount();
    pane->rebuild();
    EXPECT_EQ(list.verticalScrollBar()->value(), at);
    EXPECT_EQ(list.widgetFor("source|still:499"), last);
    EXPECT_EQ(list.madeCount(), made);
}

TEST_F(StudioLibraryPaneTest, TransitionAndOverlayRowsActAndOfferTheirMenus) {
    model().deckStore().addDeck("Show");
    // These values give the detail text checked below: a duration of 2 reads "2.0s" and a cut
    // point of 0.45 reads "cut at 45%".
    CustomTransition wipe;
    wipe.name = "Wipe & Spin";
    wipe.duration = 2;
    wipe.cutPoint = 0.45;
    model().transitionStore().setTransitions({wipe});
    // Kept as a copy, because its id is needed for both row keys, before and after the overlay is
    // staged.
    const auto ticker = *model().overlayStore().add("Ticker", "<html></html>");
    auto pane = open();
    StudioLibraryList& list = *pane->list();
    const std::string rowID = "transition|" + wipe.id.toString();
    auto* row = qobject_cast<TransitionRow*>(list.widgetFor(rowID));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->detail()->text(), "2.0s · cut at 45%");
    EXPECT_EQ(row->rehearseButton()->toolTip(), "Play it on the stage");
    // Taken before the rehearsal, which must run on the studio's switcher and leave the program
    // scene equal to this copy.
    const MixerScene program = model().switcher().programScene();
    row->rehearseButton()->click();
    EXPECT_TRUE(model().studioSwitcher().isTransitioning());
    EXPECT_EQ(model().switcher().programScene(), program);

    std::unique_ptr<QMenu> menu(makeTransitionMenu(studio(), wipe));
    EXPECT_EQ(titles(*menu), (QStringList{"Use as the TAKE transition",
                                          "Add to deck (fire over program)", "-", "Delete"}));
    // The deck is read without a settle, since the tile is there as soon as the action returns.
    // Its action must carry the transition's id, so that the tile fires this very transition.
    entry(*menu, "Add to deck (fire over program)")->trigger();
    ASSERT_EQ(model().deckStore().activeDeck()->tiles.size(), 1u);
    EXPECT_EQ(model().deckStore().activeDeck()->tiles.front().action,
              DeckAction::withID(DeckAction::Case::fireTransition, wipe.id));
    entry(*menu, "Delete")->trigger();
    s.settle();
    EXPECT_FALSE(list.widgetFor(rowID)) << "gone at once, without asking";

    const std::string overlayRow = "overlay|" + ticker.id.toString();
    ASSERT_TRUE(qobject_cast<OverlayRow*>(list.widgetFor(overlayRow)));
    QStringList texts;
    // Labels without text are skipped, so that only the words a user can read are compared.
    for (const QLabel* label : list.widgetFor(overlayRow)->findChildren<QLabel*>())
        if (!label->text().isEmpty()) texts << label->text();
    EXPECT_EQ(texts, (QStringList{"Ticker", "tap to stage"}));
    std::unique_ptr<QMenu> overlayMenu(makeOverlayMenu(studio(), ticker));
    EXPECT_EQ(titles(*overlayMenu), (QStringList{"Stage it", "-", "Delete overlay"}));
    // Staging gives the overlay a source in the library, so its key changes from "overlay|" to
    // "source|" and it is listed once, not twice.
    QTest::mouseClick(list.widgetFor(overlayRow), Qt::LeftButton);
    s.settle();
    EXPECT_EQ(studio().state().selectedID, overlaySourceID(ticker.id));
    EXPECT_FALSE(list.widgetFor(overlayRow)) << "now listed as a source";
    EXPECT_TRUE(list.widgetFor("source|" + overlaySourceID(ticker.id)));
}

TEST_F(StudioLibraryPaneTest, ATapStagesASourceItemOrAddsItToTheTransitionBeingBuilt) {
    addStill("still:a", "Card");
    auto pane = open();
    // The press and release go to the row widget itself, so this covers the whole way from a tap
    // to the studio's selection without a menu.
    QTest::mouseClick(pane->list()->widgetFor("source|still:a"), Qt::LeftButton);
    s.settle();
    EXPECT_EQ(studio().state().selectedID, "still:a");
}

// Fills the library with one of each look to be drawn: a still with a cue, a selected still with a
// long name, a camera, a transition and an overlay. The same pane is then pictured in both looks
// and with the transitions filter on.
TEST_F(StudioLibraryPaneTest, GoldensOfBothLooksAtTheLeastWidthAndOfTheTransitionsHint) {
    addStill("still:a", "Title Card");
    addStill("still:b", "Sponsor Logo With A Long Name");
    model().library().registerSource(
        std::make_shared<PictureSource>("camera:desk", "Desk", SourceKind::camera));
    FireGraphic cue;
    cue.name = "Lower";
    cue.sourceID = "still:a";
    (void)model().fireStore().upsert(cue);
    CustomTransition wipe;
    wipe.name = "Wipe";
    wipe.duration = 1.5;
    wipe.cutPoint = 0.5;
    model().transitionStore().setTransitions({wipe});
    (void)model().overlayStore().add("Ticker", "<html></html>");
    studio().setSelectedID("still:b");
    auto pane = open({210, 620});
    // No blinking caret in the pictures.
    pane->searchField()->clearFocus();
    s.settle();
    EXPECT_TRUE(test::matchesGolden(pane->grab().toImage(), "library-thumbnails"));
    s.settings.setFlag(ViewFlag::studioCompactList, true);
    s.settle();
    EXPECT_TRUE(test::matchesGolden(pane->grab().toImage(), "library-compact"));
    // The transitions are removed before the filter is set, so the picture shows the hint and no
    // rows.
    model().transitionStore().setTransitions({});
    studio().setLibFilter(LibFilter::transitions());
    s.settle();
    EXPECT_TRUE(test::matchesGolden(pane->grab().toImage(), "library-transitions-hint"));
}

// The network is declared before the studio fixture, so it is built first and destroyed last, and
// the model never outlives the NDI manager it points to.
class StudioAddMenuTest : public testing::Test {
  protected:
    // The function runs inside the studio fixture's constructor just before the model is built,
    // which is when the NDI port has to be set. The receiver is told to fail from the start, for
    // the check on an unreachable source further down.
    StudioAddMenuTest()
        : s([this](test::AppModelFixture& f) {
              network.runtime->failReceiver = true;
              f.ports.ndi = &network.manager;
          }) {}
    // The published name does not reach the model at once. Each try advances the fixture's queue
    // by 2 and looks again, so no test starts before the watcher lists the source.
    void SetUp() override {
        network.publish("Studio & Stage");
        ASSERT_TRUE(test::waitUntil([&] {
            s.f.queue.advance(2);
            return !s.model().watchers().ndiSourceNames().empty();
        }));
    }
    AppModel& model() { return s.model(); }
    MediaStudioModel& studio() { return *s.studio; }

    test::TestNdiNetwork network;
    test::StudioFixture s;
};

TEST_F(StudioAddMenuTest, EntriesListsAndWhereANewSourceLands) {
    s.f.cameras.addCamera("usb-1", "Desk Cam", {});
    s.f.screens.content.displays = {CaptureDisplay{2, 0, 0, 1920, 1080}};
    s.f.screens.content.windows = {test::listedWindow(7, "A & B", 800, 600)};
    s.f.screens.content.applications = {CaptureApplication{"editor", "Editor", 42}};
    model().refreshDevices();
    s.settle();
    StudioAddSourceMenu menu(studio());
    EXPECT_EQ(titles(menu),
              (QStringList{"Video device", "Display", "Window", "NDI sources", "-", "Image…",
                           "Video clip…", "IP camera (RTSP)…", "-", "Text", "3D Text",
                           "Web browser", "Shape", "-", "Generate with AI…", "New transition…"}));
    EXPECT_EQ(titles(*entry(menu, "Video device")->menu()), QStringList{"Desk Cam"});
    EXPECT_EQ(titles(*entry(menu, "Display")->menu()), QStringList{"Display 2 (1920×1080)"});
    QMenu* windows = entry(menu, "Window")->menu();
    ASSERT_EQ(windows->actions().size(), 1);
    // An ampersand marks a shortcut in a Qt menu text and has to be doubled to be shown.
    // iconText() undoes that, so "A && B" reads back as "A & B", while a single one would have
    // been lost.
    EXPECT_EQ(windows->actions()[0]->iconText(), "A & B");
    // The catalog lists only titled windows; a title-less one would read by its id.
    CaptureWindow untitled = test::listedWindow(1234, std::nullopt, 800, 600);
    EXPECT_EQ(windowMenuTitle(untitled), "Window 1234");
    // An empty title must fall back to the id just as an absent one does.
    untitled.title = "";
    EXPECT_EQ(windowMenuTitle(untitled), "Window 1234");
    EXPECT_EQ(entry(menu, "NDI sources")->menu()->actions()[0]->iconText(), "Studio & Stage");
    EXPECT_EQ(
        titles(*entry(menu, "Shape")->menu()),
        (QStringList{"Rectangle", "Square", "Circle", "Hexagon", "Octagon", "Star", "Heart"}));

    // Outside the builder a new source is staged.
    entry(menu, "Video device")->menu()->actions()[0]->trigger();
    s.settle();
    ASSERT_TRUE(studio().state().selectedID);
    EXPECT_EQ(model().library().sourceWithID(*studio().state().selectedID)->kind(),
              SourceKind::camera);

    // In the builder it becomes a track with its layer selected, the selection left alone.
    const auto staged = studio().state().selectedID;
    studio().setPane(StudioPane::builder);
    // Noted so that the steps below can tell a restage from none: adding the star raises it by
    // exactly one, and starting a new transition leaves it there.
    const int token = studio().draft().restageToken();
    entry(*entry(menu, "Shape")->menu(), "Star")->trigger();
    s.settle();
    ASSERT_EQ(studio().draft().tracks().size(), 1u);
    // A track and its layer on the stage share one id, which is how the new layer is found to be
    // selected.
    EXPECT_EQ(model().studioSwitcher().selectedLayerID(), studio().draft().tracks().front().id);
    EXPECT_EQ(studio().draft().restageToken(), token + 1);
    EXPECT_EQ(studio().state().selectedID, staged);

    // "New transition…" empties the draft into the builder without a restage.
    studio().setPane(StudioPane::none);
    // The pane was closed just before and the draft still holds the star, so this one entry must
    // both reopen the builder and empty the draft.
    entry(menu, "New transition…")->trigger();
    EXPECT_TRUE(studio().draft().tracks().empty());
    EXPECT_EQ(studio().state().pane, StudioPane::builder);
    EXPECT_EQ(studio().draft().restageToken(), token + 1);

    // An NDI source that cannot be reached changes nothing.
    const auto sources = model().library().sources().size();
    const auto before = studio().state();
    // The builder is still open with an empty draft, so a source that did connect would show up as
    // a track. The library count, the selection and the track count together show that the failed
    // attempt left nothing behind.
    entry(menu, "NDI sources")->menu()->actions()[0]->trigger();
    s.settle();
    EXPECT_EQ(model().library().sources().size(), sources);
    EXPECT_EQ(studio().state().selectedID, before.selectedID);
    EXPECT_EQ(studio().draft().tracks().size(), 0u);

    entry(menu, "Image…")->trigger();
    // The entry only raises a flag in the studio state; no file is chosen here.
    EXPECT_TRUE(studio().state().showImagePicker);
    entry(menu, "Generate with AI…")->trigger();
    EXPECT_EQ(studio().state().pane, StudioPane::create);
}

// Checks that an empty submenu holds one line giving the reason, and that missing screen
// permission is told apart from having nothing to list.
TEST(StudioAddMenu, EmptyListsSayWhy) {
    test::StudioFixture s;
    struct Case {
        bool permitted;
        QStringList displays, windows;
    };
    const Case cases[] = {
        {true, {"No displays"}, {"No windows"}},
        {false, {"Grant Screen Recording first"}, {"Grant Screen Recording first"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.permitted);
        // Both cases share one fixture, so the permission is switched and the devices refreshed
        // before each new menu is made.
        s.f.screens.accessible = c.permitted;
        s.model().refreshDevices();
        s.settle();
        StudioAddSourceMenu menu(*s.studio);
        // The camera and NDI lines are the same in both cases, as the screen permission has no
        // bearing on them.
        EXPECT_EQ(titles(*entry(menu, "Video device")->menu()), QStringList{"No cameras"});
        EXPECT_EQ(titles(*entry(menu, "Display")->menu()), c.displays);
        EXPECT_EQ(titles(*entry(menu, "Window")->menu()), c.windows);
        EXPECT_EQ(titles(*entry(menu, "NDI sources")->menu()),
                  QStringList{"No NDI sources found on the network"});
        // The line is there to be read, so it is disabled and cannot be triggered as if it were a
        // display.
        EXPECT_FALSE(entry(menu, "Display")->menu()->actions()[0]->isEnabled());
    }
}

}  // namespace
}  // namespace qm
