/*
 * Builds a model over the fixture's services and checks where the streaming side takes its account
 * values from and where an edited destination ends up. Settings, keychain entries and endpoints
 * are filled in before build(), so that they are in place when the model starts. The panel
 * publishes its requests on the streaming controller, and an editor made by that controller saves
 * to the store and the keychain.
 */
#include <gtest/gtest.h>

#include "AppModelFixture.h"
#include "outputs/StreamDestinationEditorModel.h"
#include "outputs/StreamDestinationStore.h"
#include "outputs/StreamPanelModel.h"
#include "outputs/TwitchAccount.h"

namespace qm {
namespace {

TEST(AppModelStreaming, TheTwitchAccountReadsItsClientIDFromSettingsAndItsTokenFromTheKeychain) {
    test::AppModelFixture f;
    f.settings.setString(TwitchAccount::kClientIDKey, "client-7");
    f.keychain.save(TwitchAccount::kTokenService, TwitchAccount::kTokenAccount, "tok");
    // Nothing listens there: the start-up refresh fails on loopback instead of going out.
    f.ports.twitchEndpoints.helix = QUrl(QStringLiteral("http://127.0.0.1:9/helix/"));
    auto& model = f.build();
    EXPECT_EQ(model.twitch().clientID(), "client-7");
    EXPECT_EQ(model.twitch().storedToken(), "tok");
}

TEST(AppModelStreaming, ThePanelPublishesEditorRequestsOnTheModel) {
    test::AppModelFixture f;
    auto& model = f.build();
    int dismissed = 0, changes = 0;
    QObject::connect(&model.streamingController(), &StreamingController::streamEditorRequestChanged,
                     [&] { ++changes; });
    auto panel = model.streamingController().makeStreamPanelModel([&] { ++dismissed; });
    panel->addDestination();
    ASSERT_TRUE(model.streamingController().streamEditorRequest());
    EXPECT_FALSE(model.streamingController().streamEditorRequest()->destination);
    const Uuid first = model.streamingController().streamEditorRequest()->id;
    panel->addDestination();
    // A request already waiting is replaced by one with a new id, so a repeated click still shows
    // as a change.
    EXPECT_NE(model.streamingController().streamEditorRequest()->id, first);
    EXPECT_EQ(dismissed, 2);
    model.streamingController().setStreamEditorRequest(std::nullopt);
    model.streamingController().setStreamEditorRequest(std::nullopt);
    // Two additions and the first clear make three; clearing an empty request emits nothing.
    EXPECT_EQ(changes, 3);

    auto editor = model.streamingController().makeStreamDestinationEditorModel(std::nullopt, [] {});
    editor->loadExisting();
    editor->setStreamKey("live_1");
    editor->save();
    ASSERT_EQ(model.streamStore().destinations().size(), 1u);
    // The stream key is found under the saved destination's id, which ties the two together.
    EXPECT_EQ(
        StreamDestinationStore::loadStreamKey(f.keychain, model.streamStore().destinations()[0].id),
        "live_1");
}

}  // namespace
}  // namespace qm
