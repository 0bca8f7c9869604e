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

constexpr std::string_view kService = "com.fenwright.Quillmarrow.RemoteToken";
constexpr std::string_view kLegacyKey = "Quillmarrow.remoteToken";

std::optional<std::string> keychainToken(AppModelFixture& f) {
    return f.keychain.read(kService, "token").value();
}

TEST(RemoteToken, KeptInTheKeychainAndLegacyOrWeakValuesReplaced) {
    AppModelFixture f;
    const std::string first = f.build().remoteToken();
    EXPECT_EQ(first.size(), 22u);
    EXPECT_EQ(keychainToken(f), first);
    f.model.reset();
    EXPECT_EQ(f.build().remoteToken(), first);  // the next start reuses it
    f.model.reset();

    const std::string strong = makeRemoteToken();
    struct Case {
        const char* name;
        std::string legacy;
        bool kept;
    };
    const std::vector<Case> cases = {{"empty", "", false},
                                     {"short", "abc", false},
                                     {"six characters", "k7mx2p", false},
                                     {"an acceptable one moves", strong, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(f.keychain.remove(kService, "token"));
        f.settings.setString(kLegacyKey, c.legacy);
        const std::string token = f.build().remoteToken();
        EXPECT_TRUE(isAcceptableRemoteToken(token));
        EXPECT_EQ(token == c.legacy, c.kept);
        EXPECT_EQ(keychainToken(f), token);
        EXPECT_FALSE(f.settings.contains(kLegacyKey));
        f.model.reset();
    }

    // A weak value in the keychain itself is replaced there.
    ASSERT_TRUE(f.keychain.save(kService, "token", "k7mx2p"));
    const std::string replaced = f.build().remoteToken();
    EXPECT_TRUE(isAcceptableRemoteToken(replaced));
    EXPECT_EQ(keychainToken(f), replaced);
}

TEST(RemoteURL, ShowsTheLanAddressThePortAndTheToken) {
    AppModelFixture f;
    f.network->interfaces = {{"enp3s0", true, true, false, {"192.168.1.20"}},
                             {"wlp2s0", true, true, false, {"192.168.1.30"}}};
    f.network->defaultRoute = "wlp2s0";
    auto& model = f.build();
    EXPECT_EQ(model.remoteURL(), "http://192.168.1.30:13377/?k=" + model.remoteToken());
    f.network->interfaces.clear();
    EXPECT_EQ(model.remoteURL(), "http://localhost:13377/?k=" + model.remoteToken());
}

class RemoteCalls : public testing::Test {
  protected:
    RemoteCalls() { f.fakeMixer(); }
    AppModel& build() {
        auto& model = f.build();
        test::addOnAirMic(model);
        model.sfxStore().appendGenerated(bed);
        return model;
    }
    Uuid addTile(DeckAction action, std::optional<SoundTileMode> mode = {}) {
        auto& decks = f.model->deckStore();
        decks.addTile(action);
        if (mode) decks.setSoundMode(decks.activeDeck()->tiles.back().id, *mode);
        return decks.activeDeck()->tiles.back().id;
    }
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
    model.fireTileByID(loop.toString());
    EXPECT_EQ(model.loopingSFXID(), bed.id);
    model.fireTileByID(loop.toString());
    EXPECT_FALSE(model.loopingSFXID());

    const Uuid vcam = addTile(DeckAction::plain(Case::toggleVirtualCamera));
    for (const std::string& bad : {std::string("not-a-uuid"), Uuid::generate().toString()})
        model.fireTileByID(bad);
    EXPECT_TRUE(model.virtualCameraEnabled());
    model.deckStore().addDeck("Other");  // the tile now belongs to a show that is not active
    model.fireTileByID(vcam.toString());
    EXPECT_TRUE(model.virtualCameraEnabled());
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
    const std::vector<Row> rows = {{fader, 1.5, 2.0f},  {fader, -0.2, 0.0f},
                                   {strip, 0.5, 1.0f},  {fader, std::nan(""), 1.0f},
                                   {master, 0.1, 1.0f}, {button, 0.1, 1.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        model.setTileValueByID(row.tile.toString(), row.value);
        EXPECT_FLOAT_EQ(mic().level, row.level);
    }
    EXPECT_TRUE(mic().air);
}

TEST_F(RemoteCalls, TheServerRunsWhileEnabledAndRestartsWithTheSameToken) {
    test::ensureGuiApplication();
    auto& model = build();
    EXPECT_EQ(model.remote().httpPort(), 0);
    model.setRemoteEnabled(true);
    EXPECT_EQ(f.settings.boolValue("Quillmarrow.remoteEnabled"), true);
    const std::string token = model.remoteToken();
    const quint16 first = model.remote().httpPort();
    ASSERT_NE(first, 0);
    EXPECT_NE(test::remotePageStatus(first, token).find("200"), std::string::npos);
    EXPECT_NE(test::remotePageStatus(first, makeRemoteToken()).find("403"), std::string::npos);

    model.setRemoteEnabled(true);  // enabling again restarts it
    EXPECT_NE(model.remote().httpPort(), 0);
    model.setRemoteEnabled(false);
    EXPECT_EQ(model.remote().httpPort(), 0);
    EXPECT_EQ(test::remotePageStatus(first, token), "no connection");
    model.setRemoteEnabled(true);
    EXPECT_EQ(model.remoteToken(), token);
    EXPECT_NE(test::remotePageStatus(model.remote().httpPort(), token).find("200"),
              std::string::npos);
}

TEST_F(RemoteCalls, ABrowserSeesTheDeckAndFiresATile) {
    test::ensureGuiApplication();
    auto& model = build();
    const Uuid vcam = addTile(DeckAction::plain(Case::toggleVirtualCamera));
    model.setRemoteEnabled(true);

    QWebSocket socket;
    std::vector<QString> received;
    QObject::connect(&socket, &QWebSocket::textMessageReceived,
                     [&](const QString& text) { received.push_back(text); });
    socket.open(QUrl("ws://127.0.0.1:" + QString::number(model.remote().webSocketPort())));
    auto pump = [&](const std::function<bool()>& done) {
        return test::processEventsUntil(
            [&] {
                f.queue.runDue();
                return done();
            },
            10);
    };
    ASSERT_TRUE(pump([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    socket.sendTextMessage(QString::fromStdString(Json{{"auth", model.remoteToken()}}.dump()));
    ASSERT_TRUE(pump([&] { return !received.empty(); }));
    const auto state = Json::parse(received.front().toStdString());
    EXPECT_EQ(state["deck"], model.deckStore().activeDeck()->name);
    ASSERT_EQ(state["tiles"].size(), 1u);
    EXPECT_EQ(state["tiles"][0]["label"], "Virtual Cam");
    EXPECT_EQ(state["tiles"][0]["on"], true);

    socket.sendTextMessage(
        QString::fromStdString(Json{{"type", "fire"}, {"id", vcam.toString()}}.dump()));
    ASSERT_TRUE(pump([&] { return !model.virtualCameraEnabled(); }));
    socket.close();
}

}  // namespace
}  // namespace qm
