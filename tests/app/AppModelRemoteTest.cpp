/*
 * Exercises what a remote client can do to the deck, first through the by-ID calls of the deck
 * controller, then through the running server over HTTP and WebSocket. Tests add tiles to the
 * active deck, address them by the string form of their id, and read the effect from the mixer,
 * the sounds or the settings. The server tests use real loopback sockets, so they need the Qt
 * application and, for messages, a loop that also runs the model's queue.
 */
#include <gtest/gtest.h>

#include <QTcpSocket>
#include <QWebSocket>
#include <cmath>

#include "AppModelFixture.h"
#include "QtEvents.h"
#include "RemotePageStatus.h"
#include "audio/AudioMixerEngine.h"
#include "control/deck/DeckStore.h"
#include "control/remote/RemoteServer.h"
#include "control/remote/RemoteToken.h"
#include "media/SFXStore.h"

namespace qm {
namespace {

using test::AppModelFixture;
using Case = DeckAction::Case;

class RemoteCalls : public testing::Test {
  protected:
    // Comes before any build(), so that the model is created over the fake mixer.
    RemoteCalls() { f.fakeMixer(); }
    AppModel& build() {
        auto& model = f.build();
        test::addOnAirMic(model);
        model.sfxStore().appendGenerated(bed);
        return model;
    }
    // A new tile goes to the end of the active deck, which is why back() finds it; its id is
    // returned by value so it stays usable when later tiles are added.
    Uuid addTile(DeckAction action, std::optional<SoundTileMode> mode = {}) {
        auto& decks = f.model->deckStore();
        decks.addTile(action);
        if (mode) decks.setSoundMode(decks.activeDeck()->tiles.back().id, *mode);
        return decks.activeDeck()->tiles.back().id;
    }
    // Looked up afresh on each call, so the level read is the current one. The channel must exist,
    // as the index is dereferenced directly; build() adds the mic.
    const ChannelInfo& mic() {
        const auto& rows = f.model->audioMixer().channels();
        return rows[*f.model->audioMixer().channelIndex("mic")];
    }

    AppModelFixture f;
    SFXItem bed{Uuid::generate(), "Bed", "bed.wav"};
};

TEST_F(RemoteCalls, FireUsesTheActiveDecksTileWithItsOwnOptions) {
    auto& model = build();
    const Uuid loop = addTile(DeckAction::withID(Case::playSound, bed.id), SoundTileMode::loop);
    model.deck().fireTileByID(loop.toString());
    EXPECT_EQ(model.sounds().loopingSFXID(), bed.id);
    // Firing a looping tile again stops its loop.
    model.deck().fireTileByID(loop.toString());
    EXPECT_FALSE(model.sounds().loopingSFXID());

    const Uuid vcam = addTile(DeckAction::plain(Case::toggleVirtualCamera));
    // One string is no UUID, the other is a valid UUID that no tile has; both are ignored.
    for (const std::string& bad : {std::string("not-a-uuid"), Uuid::generate().toString()})
        model.deck().fireTileByID(bad);
    EXPECT_TRUE(model.settings().virtualCameraEnabled());
    model.deckStore().addDeck("Other");  // the tile now belongs to a show that is not active
    model.deck().fireTileByID(vcam.toString());
    EXPECT_TRUE(model.settings().virtualCameraEnabled());
}

TEST_F(RemoteCalls, SetMovesOnlyFaderTilesClampedAndDoubled) {
    auto& model = build();
    const Uuid fader = addTile(DeckAction::withText(Case::channelFader, "mic"));
    const Uuid strip = addTile(DeckAction::withText(Case::channelStrip, "mic"));
    const Uuid master = addTile(DeckAction::withText(Case::masterStrip, "program"));
    const Uuid button = addTile(DeckAction::withText(Case::toggleChannelAir, "mic"));
    struct Row {
        Uuid tile;
        double value;
        float level;
    };
    // The mixer level is the value clamped to 0–1 and doubled: 1.5 gives 1 × 2 = 2.0, -0.2 gives
    // 0, 0.5 gives 1.0. The order matters, as NaN, the master strip and the button must leave the
    // mic at the 1.0 set by the strip row.
    const std::vector<Row> rows = {{fader, 1.5, 2.0f},  {fader, -0.2, 0.0f},
                                   {strip, 0.5, 1.0f},  {fader, std::nan(""), 1.0f},
                                   {master, 0.1, 1.0f}, {button, 0.1, 1.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        model.deck().setTileValueByID(row.tile.toString(), row.value);
        EXPECT_FLOAT_EQ(mic().level, row.level);
    }
    // Setting a value on the toggle tile must not count as firing it.
    EXPECT_TRUE(mic().air);
}

TEST_F(RemoteCalls, TheServerRunsWhileEnabledAndRestartsWithTheSameToken) {
    test::ensureGuiApplication();
    auto& model = build();
    EXPECT_EQ(model.remoteControl().server().httpPort(), 0);
    model.remoteControl().setRemoteEnabled(true);
    EXPECT_EQ(f.settings.boolValue("Quillmarrow.remoteEnabled"), true);
    const std::string token = model.remoteControl().remoteToken();
    const quint16 first = model.remoteControl().server().httpPort();
    ASSERT_NE(first, 0);
    EXPECT_NE(test::remotePageStatus(first, token).find("200"), std::string::npos);
    // A newly made token differs from the server's own, so the page is refused.
    EXPECT_NE(test::remotePageStatus(first, makeRemoteToken()).find("403"), std::string::npos);

    model.remoteControl().setRemoteEnabled(true);  // enabling again restarts it
    EXPECT_NE(model.remoteControl().server().httpPort(), 0);
    model.remoteControl().setRemoteEnabled(false);
    EXPECT_EQ(model.remoteControl().server().httpPort(), 0);
    EXPECT_EQ(test::remotePageStatus(first, token), "no connection");
    model.remoteControl().setRemoteEnabled(true);
    EXPECT_EQ(model.remoteControl().remoteToken(), token);
    // The port is read again, because a restarted server need not get the same one.
    EXPECT_NE(test::remotePageStatus(model.remoteControl().server().httpPort(), token).find("200"),
              std::string::npos);
}

TEST_F(RemoteCalls, ABrowserSeesTheDeckAndFiresATile) {
    test::ensureGuiApplication();
    auto& model = build();
    const Uuid vcam = addTile(DeckAction::plain(Case::toggleVirtualCamera));
    model.remoteControl().setRemoteEnabled(true);

    QWebSocket socket;
    std::vector<QString> received;
    QObject::connect(&socket, &QWebSocket::textMessageReceived,
                     [&](const QString& text) { received.push_back(text); });
    socket.open(
        QUrl("ws://127.0.0.1:" + QString::number(model.remoteControl().server().webSocketPort())));
    // A message that reaches the socket takes effect only through the model's queue, so each round
    // handles Qt events and runs due work together.
    auto pump = [&](const std::function<bool()>& done) {
        return test::processEventsUntil(
            [&] {
                f.queue.runDue();
                return done();
            },
            10);
    };
    ASSERT_TRUE(pump([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    socket.sendTextMessage(
        QString::fromStdString(Json{{"auth", model.remoteControl().remoteToken()}}.dump()));
    ASSERT_TRUE(pump([&] { return !received.empty(); }));
    const auto state = Json::parse(received.front().toStdString());
    EXPECT_EQ(state["deck"], model.deckStore().activeDeck()->name);
    ASSERT_EQ(state["tiles"].size(), 1u);
    EXPECT_EQ(state["tiles"][0]["label"], "Virtual Cam");
    EXPECT_EQ(state["tiles"][0]["on"], true);

    socket.sendTextMessage(
        QString::fromStdString(Json{{"type", "fire"}, {"id", vcam.toString()}}.dump()));
    ASSERT_TRUE(pump([&] { return !model.settings().virtualCameraEnabled(); }));
    socket.close();
}

}  // namespace
}  // namespace qm
