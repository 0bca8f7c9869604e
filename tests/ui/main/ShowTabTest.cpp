/*
 * Runs the Show tab against a real model with fake cameras, from tile clicks and menus to the
 * media filter and deletion. makeTab() hands the tab two callbacks: one records which page it asks
 * to open, the other replaces the media grid with a label and records what the grid would have
 * shown. Tests change the model or the widgets, let events run where the tab updates later, and
 * then read the model or those records. Stills must go in through addStill(), which waits until
 * the library has them.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "GoldenImage.h"
#include "MainWindowFixture.h"
#include "WaitUntil.h"
#include "control/deck/DeckStore.h"
#include "media/FireGraphicStore.h"
#include "platform/capture/FakeVideoCaptureBackend.h"
#include "scene/BaseSource.h"
#include "switcher/SwitcherEngine.h"
#include "ui/editing/SourceGridView.h"
#include "ui/editing/SourceThumbnail.h"
#include "ui/main/ShowTab.h"
#include "ui/main/WorkspacePage.h"

namespace qm {
namespace {

class ShowTabTest : public testing::Test {
  protected:
    void SetUp() override { model = &fixture.f.build(); }

    // Both callbacks capture the test object, so the tab must not outlive it; tests keep it in a
    // local variable.
    std::unique_ptr<ShowTab> makeTab() {
        auto tab = std::make_unique<ShowTab>(
            ShowTab::Studio{model->library(), model->settings(), model->switcher(), model->engine(),
                            model->cues()},
            fixture.f.clock, [this](const QString& id) { fixture.opened.push_back(id); },
            [this](const std::vector<std::shared_ptr<BaseSource>>& media,
                   std::optional<std::string> selected, MediaGridView::Actions actions) {
                // Keeping the actions lets a test call what a media card would call, without a
                // real card to click.
                mediaActions = std::move(actions);
                std::vector<std::string> ids;
                for (const auto& source : media) ids.push_back(source->id());
                // Sorted so that the checks depend on which media are shown and not on their
                // order.
                std::sort(ids.begin(), ids.end());
                mediaShown.push_back(std::move(ids));
                mediaSelected = selected;
                return new QLabel("MediaGridView");
            });
        // isVisible() is true only when the widget and its parents are shown, so without show()
        // the visibility checks could not pass.
        tab->resize(900, 600);
        tab->show();
        QCoreApplication::processEvents();
        return tab;
    }

    // A still of the media library, once the model has read it; returns its id.
    std::string addStill(const std::string& name) {
        QImage still(64, 36, QImage::Format_RGB32);
        still.fill(Qt::darkCyan);
        const auto file = fixture.f.data.path() / (name + ".png");
        EXPECT_TRUE(still.save(QString::fromStdString(file.string())));
        const std::string id = model->library().addImageSource(file);
        // Adding only starts the work. The queue has to be pumped until the source can be looked
        // up, or a tab made right afterwards might not list it.
        EXPECT_TRUE(test::waitUntil([&] {
            fixture.f.queue.runDue();
            return model->library().sourceWithID(id) != nullptr;
        }));
        return id;
    }

    test::MainWindowFixture fixture;
    AppModel* model = nullptr;
    // The ids of the media each grid was made with, sorted.
    std::vector<std::vector<std::string>> mediaShown;
    // Overwritten each time a grid is made, so it holds the latest grid's selection, as
    // mediaActions holds its actions.
    std::optional<std::string> mediaSelected;
    MediaGridView::Actions mediaActions;
};

TEST_F(ShowTabTest, WithoutMediaOnlyTheSourcesAndStudioOpensTheStudio) {
    auto tab = makeTab();
    EXPECT_FALSE(tab->mediaSection()->isVisible());
    EXPECT_TRUE(tab->sourceGrid()->isVisible());
    // With no media the grid is not even created, so the factory was not called.
    EXPECT_TRUE(mediaShown.empty());
    QTest::mouseClick(tab->studioButton(), Qt::LeftButton);
    EXPECT_EQ(fixture.opened, std::vector<QString>{"qm-studio"});
}

TEST_F(ShowTabTest, ATileClickAddsALayerOnTheMainPreviewEvenWhileTheVerticalIsEdited) {
    // The fake backend and the library entry use the same device id, "usb-1", which ties the
    // source to the camera.
    fixture.f.cameras.addCamera("usb-1", "Desk Camera", {});
    const std::string id =
        model->library().addCameraSource({"usb-1", "Desk Camera", "/dev/video0"});
    model->settings().setEditCanvas(EditCanvas::vertical);
    auto tab = makeTab();
    ASSERT_EQ(tab->sourceGrid()->tiles().size(), 1u);
    auto* tile = tab->sourceGrid()->tiles()[0];
    EXPECT_FALSE(tile->isSelected());
    // Counted before the click, to show that the vertical canvas being edited gains nothing.
    const auto verticalLayers = model->verticalSwitcher().previewScene().layers.size();
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_FALSE(model->switcher().previewScene().layers.empty());
    EXPECT_EQ(model->switcher().previewScene().layers.back().sourceID, id);
    EXPECT_EQ(model->verticalSwitcher().previewScene().layers.size(), verticalLayers);
    QCoreApplication::processEvents();
    // The click appends its layer at the back, but the highlight follows the front one. The tile
    // is therefore selected only if its source is also the first layer. The tile is fetched from
    // the grid again, in case the change replaced it.
    const bool highlighted = model->switcher().previewScene().layers.front().sourceID == id;
    EXPECT_EQ(tab->sourceGrid()->tiles()[0]->isSelected(), highlighted);

    // The tile menu: quality at 1080p by default, then what it reaches.
    auto menu = tab->sourceGrid()->makeMenu(model->library().sourceWithID(id));
    QStringList entries;
    for (QAction* action : menu->actions()) entries << action->text();
    EXPECT_EQ(entries, (QStringList{"Quality", "Restart", "Fire from deck…"}));
    QMenu* quality = menu->actions()[0]->menu();
    QStringList checked;
    for (QAction* action : quality->actions())
        if (action->isChecked()) checked << action->text();
    EXPECT_EQ(checked, QStringList{"1080p"});
    // The quality entries are picked by position; index 3 is the 720 one, as the setting read next
    // confirms.
    quality->actions()[3]->trigger();
    EXPECT_EQ(model->settings().captureQualities().at(id), CaptureQuality::hd720);

    // "Fire from deck…" makes a cue of the source, puts it on the deck and opens its editor.
    ASSERT_NE(model->deckStore().activeDeck(), nullptr);
    // Taken beforehand, so the check holds whatever tiles the deck starts with.
    const auto tiles = model->deckStore().activeDeck()->tiles.size();
    menu->actions()[2]->trigger();
    ASSERT_EQ(model->fireStore().graphics().size(), 1u);
    const FireGraphic& cue = model->fireStore().graphics()[0];
    EXPECT_EQ(cue.sourceID, id);
    EXPECT_EQ(model->deckStore().activeDeck()->tiles.size(), tiles + 1);
    ASSERT_TRUE(model->cues().pendingFireGraphicEdit());
    // The editor request must name the very cue just made, not merely some cue.
    EXPECT_EQ(model->cues().pendingFireGraphicEdit()->id, cue.id);
}

TEST_F(ShowTabTest, TheMediaFilterAsTyped) {
    const std::string logo = addStill("Logo Bug");
    const std::string sting = addStill("Intro Sting");
    const std::string renamed = addStill("Backdrop");
    // This still ends up with two names: "Sponsor Logo" in the library and "Backdrop" on the
    // source. A search can then tell which one the filter uses.
    model->library().renameSource(renamed, "Sponsor Logo");
    // The library keeps its name even where the source's own one differs.
    model->library().sourceWithID(renamed)->setDisplayName("Backdrop");
    // The ids are not known in advance, so expected lists are sorted just as the grid factory
    // sorts the recorded ones.
    const auto sorted = [](std::vector<std::string> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const auto all = sorted({logo, sting, renamed});
    auto tab = makeTab();
    ASSERT_TRUE(tab->mediaSection()->isVisible());
    ASSERT_FALSE(mediaShown.empty());
    EXPECT_EQ(mediaShown.back(), all);
    EXPECT_FALSE(tab->clearButton()->isVisible());
    EXPECT_EQ(mediaSelected, std::nullopt);  // an empty Preview highlights nothing

    struct Case {
        const char* typed;
        std::vector<std::string> shown;  // empty: the no-match line
    };
    // Blanks alone filter nothing, "LOGO" finds both "Logo Bug" and "Sponsor Logo", and "ting"
    // finds "Intro Sting" from inside a word.
    const Case cases[] = {
        {"   ", all},        {"LOGO", sorted({logo, renamed})},
        {"ting", {sting}},   {"ponso", {renamed}},
        {"backdrop", {}},  // the library's name wins over the source's own
        {"  no such  ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The field is emptied before the record is, so that a grid made by the clearing is not
        // taken for a result of the typing.
        tab->filterField()->clear();
        mediaShown.clear();
        // Keys arrive one at a time, so "LOGO" passes through "L", "LO" and "LOG" and may make
        // several grids. Only the last one is compared.
        QTest::keyClicks(tab->filterField(), QString::fromUtf8(c.typed));
        // The button follows the raw text: three blanks show it, though they filter nothing.
        EXPECT_TRUE(tab->clearButton()->isVisible());
        // The grid and the no-match line exclude each other, so each branch also checks that the
        // other one is gone.
        if (c.shown.empty()) {
            EXPECT_FALSE(tab->mediaGrid());
            ASSERT_TRUE(tab->noMatchLine());
            EXPECT_EQ(tab->noMatchLine()->text(),
                      "No media matches “" + QString::fromUtf8(c.typed) + "”.");
        } else {
            EXPECT_FALSE(tab->noMatchLine());
            ASSERT_TRUE(tab->mediaGrid());
            ASSERT_FALSE(mediaShown.empty());
            EXPECT_EQ(mediaShown.back(), c.shown);
        }
    }

    QTest::mouseClick(tab->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(tab->filterField()->text().isEmpty());
    EXPECT_FALSE(tab->clearButton()->isVisible());
    EXPECT_FALSE(tab->noMatchLine());
    ASSERT_FALSE(mediaShown.empty());
    EXPECT_EQ(mediaShown.back(), all);

    // Putting the source on Preview makes it the highlighted one. The tab picks this up through
    // the event loop, so events must run before the check.
    model->switcher().addSourceLayer(sting, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(mediaSelected, sting);
}

TEST_F(ShowTabTest, GoldenWithALiveInputAndTheMediaSection) {
    fixture.f.cameras.addCamera("usb-1", "Desk Camera", {});
    model->library().addCameraSource({"usb-1", "Desk Camera", "/dev/video0"});
    addStill("Logo");
    // The page as the workspace column shows it. Without a frame tick the camera tile shows the
    // clear colour, so the picture is fixed.
    std::unique_ptr<QWidget> page(makeWorkspacePage(WorkspaceTab::show, fixture.context()));
    page->resize(900, 600);
    page->show();
    // The tiles take their picture's height from their width: a second layout pass follows.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    // Makes sure the media section is in the picture before it is compared.
    ASSERT_TRUE(page->findChild<ShowTab*>()->mediaSection()->isVisible());
    EXPECT_TRUE(test::matchesGolden(page->grab().toImage(), "show-tab"));
}

// The media card's trash asks first when something uses the item, and removes at once when
// nothing does.
TEST_F(ShowTabTest, DeletingMediaInUseWaitsForDeleteAnyway) {
    const std::string used = addStill("Logo");
    const std::string unused = addStill("Spare");
    // A cue that refers to the still is what puts it in use. The spare still has no such
    // reference.
    FireGraphic cue;
    cue.name = "Bug";
    cue.sourceID = used;
    (void)model->fireStore().upsert(cue);
    auto tab = makeTab();
    // Finds a button by its label and returns null when there is no alert or no such label. The
    // clicks below use the result directly, so the alert must be open at that point.
    const auto alertButton = [&](const QString& text) -> QPushButton* {
        if (!tab->inUseAlert()) return nullptr;
        for (QPushButton* b : tab->inUseAlert()->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    };

    mediaActions.onDelete(model->library().sourceWithID(used));
    ASSERT_TRUE(tab->inUseAlert());
    // onDelete returns while the alert is still open, which is why the test can inspect it and
    // press its buttons.
    EXPECT_EQ(tab->inUseAlert()->windowModality(), Qt::WindowModal);
    const auto* box = qobject_cast<QMessageBox*>(tab->inUseAlert());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "This asset is still in use");
    EXPECT_EQ(box->informativeText(),
              "Used by:\n• Deck cue “Bug”\n\nDeleting it leaves those spots BLANK (the "
              "transitions/cues/scenes stay, with an empty layer where this was).");
    // Cue names go into the message, and plain text keeps a name containing markup from being
    // rendered as such.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    alertButton("Cancel")->click();
    EXPECT_TRUE(model->library().sourceWithID(used));

    // Cancel left the source in place, so the same request must bring up a fresh alert.
    mediaActions.onDelete(model->library().sourceWithID(used));
    alertButton("Delete anyway")->click();
    EXPECT_FALSE(model->library().sourceWithID(used));

    // No alert to answer here: the source is gone by the time the call returns.
    mediaActions.onDelete(model->library().sourceWithID(unused));
    EXPECT_FALSE(model->library().sourceWithID(unused));
}

}  // namespace
}  // namespace qm
