/*
 * Drives the streaming popover and the destination editor with simulated clicks and keys, then
 * checks the widgets, the destination store, the stored keys and the stream states. The fixture
 * holds the stores and collects edit requests and dismissals, and two helpers build a shown view
 * on top of it. Rebuilds run later through the event loop, so a test settles after a change before
 * it reads rebuilt widgets. Golden images cover the layouts.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "GoldenImage.h"
#include "KitApplication.h"
#include "StreamPanelFixture.h"
#include "ui/panels/HealthLine.h"
#include "ui/panels/PlatformTile.h"
#include "ui/panels/StreamDestinationEditor.h"
#include "ui/panels/StreamDestinationRow.h"
#include "ui/panels/StreamPopover.h"
#include "ui/panels/TwitchStreamInfoEditor.h"

namespace qm {
namespace {

// Lets the coalesced rebuilds and deferred deletions run.
void settle() {
    // Several rounds, because a rebuild in one round can post further events or deletions.
    // Deferred deletions are sent explicitly, since processEvents outside a running event loop
    // does not deliver them.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class StreamPanelsTest : public testing::Test {
  protected:
    std::unique_ptr<StreamPopover> popover() {
        auto view = std::make_unique<StreamPopover>(f.makePanel());
        view->show();
        settle();
        return view;
    }
    // Without a destination the editor adds a new one and its button reads "Add"; with one it
    // edits that destination and the button reads "Save". The callback counts dismissals rather
    // than closing the view, so a test can go on reading the widgets.
    std::unique_ptr<StreamDestinationEditor> editor(
        std::optional<StreamDestination> existing = std::nullopt) {
        auto view = std::make_unique<StreamDestinationEditor>(
            std::make_unique<StreamDestinationEditorModel>(
                f.store, f.keychain, *f.twitch, std::move(existing), [this] { ++f.dismissals; }));
        view->show();
        settle();
        return view;
    }

    // Initialised before the fixture, so the application exists by the time the fixture's objects
    // are built.
    QApplication& app = test::kitApplication();
    test::StreamPanelFixture f;
};

TEST_F(StreamPanelsTest, PopoverGoldenWithIdleLiveAndErrorDestinations) {
    f.addDestination(StreamPlatform::twitch, "Twitch main", std::nullopt, true);
    const auto live = f.addDestination(StreamPlatform::youtube, "YouTube backup");
    const auto failed = f.addDestination(StreamPlatform::tiktok, "Phone", StreamCanvas::vertical);
    f.engine.setState(live.id, StreamState::live(f.secondsAgo(75)));
    f.engine.health().setHealth({{live.id, StreamHealth{5800, 30, 12}}});
    f.engine.setState(failed.id, StreamState::error("Stream key rejected — check the key"));
    auto view = popover();
    const auto rows = view->rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(view->emptyText()->isVisible());
    // The stream went live 75 seconds ago, which reads as 1:15.
    EXPECT_EQ(rows[1]->statusLabel()->text(), "LIVE · 1:15");
    // The bitrate is set as 5800 kbps and shown as 5.8 Mbps.
    EXPECT_EQ(rows[1]->healthLine()->text(), "5.8 Mbps · 30 fps · 12 dropped");
    EXPECT_EQ(rows[1]->goLiveButton()->text(), "Stop");
    // A destination with its own vertical canvas has the 9:16 mark after its status, here after
    // the error text.
    EXPECT_EQ(rows[2]->statusLabel()->text(), "Stream key rejected — check the key · 9:16");
    // A Twitch destination in the list does not bring up this section; the next test shows it with
    // a signed-in account.
    EXPECT_FALSE(view->twitchSection()->isVisible());
    EXPECT_EQ(view->width(), StreamPopover::kWidth);
    EXPECT_TRUE(test::matchesGolden(view->grab().toImage(), "stream-popover"));
}

TEST_F(StreamPanelsTest, EmptyPopoverAndTheTwitchSectionOnceSignedIn) {
    auto view = popover();
    EXPECT_TRUE(view->emptyText()->isVisible());
    EXPECT_FALSE(view->twitchSection()->isVisible());
    // The signed-out popover goes first, so the section is checked on one built after the sign-in.
    view.reset();

    f.makeTwitch(test::StreamPanelFixture::Account::signedIn);
    view = popover();
    auto* twitch = view->twitchSection();
    ASSERT_TRUE(twitch->isVisible());
    EXPECT_EQ(twitch->titleField()->text(), "Speedruns");
    EXPECT_EQ(twitch->categoryField()->text(), "Celeste");
    // The typed character lands after the existing title and reaches the Twitch model at once,
    // before the update button is pressed.
    QTest::keyClicks(twitch->titleField(), "!");
    EXPECT_EQ(f.twitch->streamTitle(), "Speedruns!");
    EXPECT_TRUE(twitch->updateButton()->isEnabled());
    EXPECT_FALSE(twitch->spinner()->isVisible());
    EXPECT_FALSE(twitch->errorLabel()->isVisible());
}

TEST_F(StreamPanelsTest, GoLiveStartsTheDestination) {
    const auto d = f.addDestination(StreamPlatform::kick, "Kick");
    auto view = popover();
    QTest::mouseClick(view->rows().at(0)->goLiveButton(), Qt::LeftButton);
    // The state changes within the click itself, but the button text may wait for a rebuild. That
    // is why the row is fetched again after settling rather than kept from before.
    EXPECT_EQ(f.engine.state(d.id), StreamState::connecting());
    settle();
    EXPECT_EQ(view->rows().at(0)->goLiveButton()->text(), "Stop");
}

TEST_F(StreamPanelsTest, DeleteInTheContextMenuRemovesTheRow) {
    const auto d = f.addDestination(StreamPlatform::kick, "Kick");
    auto view = popover();
    auto* row = view->rows().at(0);
    EXPECT_EQ(StreamDestinationRow::menuEntries(), (QStringList{"Edit…", "Delete"}));
    // An open context menu runs its own event loop and would hold up the sendEvent call below, so
    // the steps that work the menu are queued beforehand and run from inside that loop.
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        for (QAction* action : menu->actions())
            if (action->text() == "Delete") menu->setActiveAction(action);
        // Return triggers whichever action is active, so "Delete" has to be made active first.
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), row->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(row, &event);
    settle();
    EXPECT_TRUE(view->rows().empty());
    EXPECT_TRUE(f.store.destinations().empty());
    // Deleting a destination must take its stream key along, or the secret would stay stored with
    // no row left to remove it.
    EXPECT_FALSE(f.storedKey(d.id));
    EXPECT_TRUE(view->emptyText()->isVisible());
}

TEST_F(StreamPanelsTest, ADoubleClickPublishesAnEditRequest) {
    const auto d = f.addDestination(StreamPlatform::kick, "Kick");
    auto view = popover();
    // The point is given because QTest would otherwise click the centre of the row.
    QTest::mouseDClick(view->rows().at(0), Qt::LeftButton, {}, QPoint(40, 8));
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0].second.destination, d);
    // Asking for an edit also dismisses the popover.
    EXPECT_EQ(f.dismissals, 1);
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    ASSERT_EQ(f.requests.size(), 2u);
    // An add request carries no destination, which is what tells it apart from an edit.
    EXPECT_FALSE(f.requests[1].second.destination);
}

TEST_F(StreamPanelsTest, EditorGoldensForTwitchAndTikTok) {
    auto view = editor();
    EXPECT_EQ(view->width(), StreamDestinationEditor::kWidth);
    EXPECT_EQ(view->nameField()->text(), "Twitch");
    EXPECT_FALSE(view->serverField()->isEnabled());
    EXPECT_TRUE(view->bandwidthSwitch()->isVisible());
    EXPECT_TRUE(view->capCaption()->isVisible());
    EXPECT_EQ(view->bitrateLabel()->text(), "6 Mbps");
    EXPECT_EQ(view->frameRatePicker()->count(), 2);
    EXPECT_TRUE(view->confirmButton()->isEnabled());
    EXPECT_EQ(view->confirmButton()->text(), "Add");
    EXPECT_LE(view->scrollArea()->maximumHeight(), StreamDestinationEditor::kMaxFormHeight);
    EXPECT_TRUE(test::matchesGolden(view->grab().toImage(), "stream-editor-twitch"));

    // The tile at index 4 is TikTok. Its server field can be typed in, and the form cannot be
    // confirmed as it first stands.
    QTest::mouseClick(view->tiles().at(4), Qt::LeftButton);
    settle();
    EXPECT_EQ(view->editor().platform(), StreamPlatform::tiktok);
    EXPECT_TRUE(view->serverField()->isEnabled());
    EXPECT_FALSE(view->confirmButton()->isEnabled());
    EXPECT_FALSE(view->capCaption()->isVisible());
    EXPECT_FALSE(view->bandwidthSwitch()->isVisible());
    EXPECT_FALSE(view->verticalWarning()->isVisible());
    EXPECT_EQ(view->canvasPicker()->currentText(), "Vertical (9:16)");
    EXPECT_TRUE(test::matchesGolden(view->grab().toImage(), "stream-editor-tiktok"));

    view->canvasPicker()->setCurrentIndex(0);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so the signal is sent by
    // hand to make the change count as one.
    emit view->canvasPicker()->activated(0);
    // Leaving the vertical canvas on TikTok brings up the warning that was hidden above.
    EXPECT_TRUE(view->verticalWarning()->isVisible());
}

TEST_F(StreamPanelsTest, TheKeyIsMaskedUntilTheEyeIsPressed) {
    const auto d =
        f.addDestination(StreamPlatform::youtube, "Y", std::nullopt, std::nullopt, "sk_secret");
    auto view = editor(d);
    EXPECT_EQ(view->confirmButton()->text(), "Save");
    EXPECT_EQ(view->keyField()->text(), "sk_secret");
    EXPECT_EQ(view->keyField()->echoMode(), QLineEdit::Password);
    QTest::mouseClick(view->eyeButton(), Qt::LeftButton);
    EXPECT_EQ(view->keyField()->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(view->eyeButton(), Qt::LeftButton);
    EXPECT_EQ(view->keyField()->echoMode(), QLineEdit::Password);
}

TEST_F(StreamPanelsTest, ReturnSavesAndTheSliderStoresWholeSteps) {
    auto view = editor();
    QTest::mouseClick(view->tiles().at(7), Qt::LeftButton);  // Custom RTMP
    QTest::keyClicks(view->serverField(), "rtmp://127.0.0.1/live");
    QTest::keyClicks(view->keyField(), "abc");
    // 7999 is not a whole step and goes down to 7750 kbps. The label rounds 7.75 to 7.8 Mbps,
    // while the store below must receive the exact 7750.
    view->bitrateSlider()->setValue(7999);
    EXPECT_EQ(view->bitrateLabel()->text(), "7.8 Mbps");
    QTest::keyClick(view->nameField(), Qt::Key_Return);
    ASSERT_EQ(f.store.destinations().size(), 1u);
    const auto& saved = f.store.destinations()[0];
    EXPECT_EQ(saved.platform, StreamPlatform::custom);
    // The name was not typed: it followed the chosen tile, as "Twitch" did for the editor's first
    // platform.
    EXPECT_EQ(saved.name, "Custom RTMP");
    EXPECT_EQ(saved.quality.videoBitrateKbps, 7750);
    EXPECT_EQ(f.storedKey(saved.id), "abc");
    EXPECT_EQ(f.dismissals, 1);
}

TEST_F(StreamPanelsTest, ReturnWithoutAServerWritesNothing) {
    auto view = editor();
    QTest::mouseClick(view->tiles().at(5), Qt::LeftButton);  // X: no default server
    QTest::keyClick(view->nameField(), Qt::Key_Return);
    EXPECT_TRUE(f.store.destinations().empty());
    // Return must respect the same conditions as the confirm button; a rejected one leaves the
    // editor open, so no dismissal is counted.
    EXPECT_EQ(f.dismissals, 0);
}

TEST_F(StreamPanelsTest, CancelLeavesTheStoreAndTheKeychainUntouched) {
    const auto d =
        f.addDestination(StreamPlatform::kick, "Kick", std::nullopt, std::nullopt, "old_key");
    // Read before the editor opens, so a change to the file while editing would show in the
    // comparison after Cancel.
    const auto file = test::readFile(f.store.fileURL());
    auto view = editor(d);
    QTest::keyClicks(view->nameField(), " renamed");
    view->keyField()->clear();
    // Clearing in code does not emit textEdited, which Qt keeps for edits by the user, so it is
    // sent by hand to let the editor see an emptied key.
    emit view->keyField()->textEdited({});
    QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(f.dismissals, 1);
    EXPECT_EQ(test::readFile(f.store.fileURL()), file);
    EXPECT_EQ(f.store.destinations().at(0).name, "Kick");
    EXPECT_EQ(f.storedKey(d.id), "old_key");
}

}  // namespace
}  // namespace qm
