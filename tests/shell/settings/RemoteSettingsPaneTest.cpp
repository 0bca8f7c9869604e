/*
 * Drives the remote-control settings pane through its own buttons and compares what it shows with
 * the model's token, the clipboard, the fake keychain and live connections to the server. Each
 * test calls open(), which puts the view over the fixture's model, and then clicks the enable
 * toggle, because the link rows stay hidden until remote control is on. Changes to the fake
 * network, the ports or the stored token are made before open(), so that they are in place when
 * the server starts.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTcpServer>
#include <QToolButton>
#include <QWebSocket>

#include "GoldenImage.h"
#include "QRDecoder.h"
#include "QtEvents.h"
#include "RemotePageStatus.h"
#include "SettingsFixture.h"
#include "base/JsonCoding.h"
#include "base/Settings.h"
#include "control/remote/RemoteServer.h"
#include "control/remote/RemoteToken.h"
#include "shell/settings/RemoteSettingsPane.h"

namespace qm {
namespace {

constexpr std::string_view kTokenService = "com.fenwright.Quillmarrow.RemoteToken";
// Page requests go to this address, so it has to match the one given to the fake interface in the
// constructor.
const QHostAddress kLan(QStringLiteral("127.0.0.2"));

class RemoteSettingsPaneTest : public testing::Test {
  protected:
    RemoteSettingsPaneTest() {
        // A second loopback address stands in for the network's, so the server can listen there.
        s.f.network->interfaces = {{"wlp2s0", true, true, false, {"127.0.0.2"}}};
        s.f.network->defaultRoute = "wlp2s0";
    }

    // The pane on its tab, shown.
    RemoteSettingsPane& open() {
        SettingsView& view = s.open();
        s.showPane(view.remote());
        view.show();
        return *view.remote();
    }
    // Asks relative to the view, so a hidden parent inside the window counts, but the window
    // itself need not be on screen.
    bool shows(const QWidget* widget) const { return widget->isVisibleTo(s.view.get()); }
    // Reads the model's current token on each call, so a test that replaces the token has to save
    // the old one first.
    std::string token() const { return s.f.model->remoteControl().remoteToken(); }

    test::SettingsFixture s;
};

TEST_F(RemoteSettingsPaneTest, OffShowsOnlyTheToggleAndTheHelpLine) {
    RemoteSettingsPane& pane = open();
    EXPECT_FALSE(pane.enableToggle()->isChecked());
    EXPECT_FALSE(shows(pane.linkRows()));
    pane.enableToggle()->click();
    EXPECT_TRUE(s.f.model->remoteControl().remoteEnabled());
    EXPECT_TRUE(shows(pane.linkRows()));
}

TEST_F(RemoteSettingsPaneTest, TheLinkIsMaskedUntilAskedForAndMaskedAgainWhenHidden) {
    RemoteSettingsPane& pane = open();
    pane.enableToggle()->click();
    const std::string url = "http://127.0.0.2:13377/?k=" + token();
    EXPECT_EQ(pane.address()->text(), "http://127.0.0.2:13377/?k=••••••••");
    // Searches the texts of the whole window, since another label could give the token away while
    // the address stays masked.
    for (const QString& text : test::shownTexts(*s.view))
        EXPECT_FALSE(text.contains(QString::fromStdString(token()))) << text.toStdString();
    EXPECT_FALSE(shows(pane.qrCode()));
    // Hiding the label is not enough: while the link is masked it must not hold a picture of the
    // code either.
    EXPECT_TRUE(pane.qrCode()->pixmap().isNull());
    EXPECT_EQ(pane.revealButton()->text(), "Show link");

    pane.revealButton()->click();
    EXPECT_EQ(pane.address()->text().toStdString(), url);
    EXPECT_EQ(pane.revealButton()->text(), "Hide link");
    ASSERT_TRUE(shows(pane.qrCode()));
    // Decoding the grabbed pane shows that the code can be read as drawn, and the one-element
    // vector rules out a second code.
    EXPECT_EQ(test::decodeQRCodes(pane.grab().toImage()), std::vector<std::string>{url});

    // Square, on white, with every module pixel pure black or white outside the round corners.
    const QImage code = pane.qrCode()->pixmap().toImage();
    ASSERT_EQ(code.size(), QSize(160, 160));
    int other = 0;
    // Leaves out 8 pixels along each edge, where the round corners may blend, and checks the inner
    // 144 by 144.
    for (int y = 8; y < 152; ++y)
        for (int x = 8; x < 152; ++x) {
            // Forces full alpha so that only the colour channels are compared.
            const QRgb pixel = code.pixel(x, y) | 0xff000000;
            if (pixel != 0xff000000 && pixel != 0xffffffff) ++other;
        }
    EXPECT_EQ(other, 0);
    // The middle of the top edge lies clear of the round corners and must belong to the white
    // border.
    EXPECT_EQ(code.pixel(80, 2) | 0xff000000, 0xffffffffu);

    // Hiding the window has to forget the reveal, so showing it again starts masked.
    s.view->hide();
    s.view->show();
    EXPECT_FALSE(pane.revealed());
    EXPECT_EQ(pane.address()->text(), "http://127.0.0.2:13377/?k=••••••••");
    EXPECT_TRUE(pane.qrCode()->pixmap().isNull());

    // Switching remote control off and on is the second way back to the masked state.
    pane.revealButton()->click();
    pane.enableToggle()->click();
    pane.enableToggle()->click();
    EXPECT_FALSE(pane.revealed());
}

TEST_F(RemoteSettingsPaneTest, WithoutANetworkAddressTheLinkUsesLocalhost) {
    s.f.network->interfaces.clear();
    RemoteSettingsPane& pane = open();
    pane.enableToggle()->click();
    EXPECT_EQ(pane.address()->text(), "http://localhost:13377/?k=••••••••");
    pane.revealButton()->click();
    const std::string url = "http://localhost:13377/?k=" + token();
    EXPECT_EQ(pane.address()->text().toStdString(), url);
    EXPECT_EQ(test::decodeQRCodes(pane.grab().toImage()), std::vector<std::string>{url});
}

TEST_F(RemoteSettingsPaneTest, CopyPutsExactlyTheLinkOnTheClipboardWithoutRevealingIt) {
    RemoteSettingsPane& pane = open();
    pane.enableToggle()->click();
    // A known other text keeps the later check from passing on something already in the clipboard.
    QGuiApplication::clipboard()->setText("something else");
    pane.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "http://127.0.0.2:13377/?k=" + token());
    EXPECT_FALSE(pane.revealed());
    EXPECT_EQ(pane.copyButton()->toolTip(), "Copy URL");
}

TEST_F(RemoteSettingsPaneTest, ANewLinkIsKeptFirstThenServedAndOldClientsAreDropped) {
    RemoteSettingsPane& pane = open();
    pane.enableToggle()->click();
    const std::string old = token();

    QWebSocket socket;
    bool gotState = false;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&] { gotState = true; });
    socket.open(QUrl("ws://127.0.0.2:" +
                     QString::number(s.f.model->remoteControl().server().webSocketPort())));
    // Each poll runs due work on the fixture's queue as well as Qt's events, because the condition
    // may depend on both.
    const auto pump = [&](const std::function<bool()>& done) {
        return test::processEventsUntil(
            [&] {
                s.f.queue.runDue();
                return done();
            },
            10);
    };
    ASSERT_TRUE(pump([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    // Authenticates with the old token and waits for a message back, so the socket is an
    // established client before the link is replaced.
    socket.sendTextMessage(QString::fromStdString(Json{{"auth", old}}.dump()));
    ASSERT_TRUE(pump([&] { return gotState; }));

    EXPECT_EQ(pane.newLinkButton()->toolTip(),
              "Make a new link — phones using the old one must scan again");
    pane.newLinkButton()->click();
    const std::string fresh = token();
    EXPECT_NE(fresh, old);
    EXPECT_TRUE(isAcceptableRemoteToken(fresh));
    EXPECT_EQ(s.f.keychain.read(kTokenService, "token").value(), fresh);
    const quint16 port = s.f.model->remoteControl().server().httpPort();
    ASSERT_NE(port, 0);
    // The running server must already have switched: the old token is refused with 403 and the new
    // one gets the page with 200.
    EXPECT_NE(test::remotePageStatus(kLan, port, old).find("403"), std::string::npos);
    EXPECT_NE(test::remotePageStatus(kLan, port, fresh).find("200"), std::string::npos);
    EXPECT_TRUE(pump([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_FALSE(shows(pane.newLinkErrorLine()));
    // The log may report that the link changed, but no line may contain the token itself.
    for (const auto& line : s.f.model->messageLog().lines())
        EXPECT_EQ(line.find(fresh), std::string::npos);

    // A keychain that refuses the new token keeps the old one.
    s.f.keychain.setFailWrites(true);
    // The keychain write decides: when it fails, the model and the served page both stay on the
    // current token, and the error appears in the pane and as the last log line.
    pane.newLinkButton()->click();
    EXPECT_EQ(token(), fresh);
    EXPECT_NE(test::remotePageStatus(kLan, port, fresh).find("200"), std::string::npos);
    ASSERT_TRUE(shows(pane.newLinkErrorLine()));
    EXPECT_TRUE(
        pane.newLinkErrorLine()->text().startsWith("Couldn't keep a new link in the keychain: "));
    EXPECT_EQ(s.f.model->messageLog().lines().back(),
              pane.newLinkErrorLine()->text().toStdString());
}

TEST_F(RemoteSettingsPaneTest, APageThatCannotListenIsShownAsAnErrorAndTriedAgainNextStart) {
    QTcpServer squatter;
    // Port 0 lets the system pick a free port. Holding it makes the page's own attempt to listen
    // there fail.
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    s.f.network->interfaces.clear();
    s.f.ports.remoteServer.httpPort = squatter.serverPort();
    RemoteSettingsPane& pane = open();
    pane.enableToggle()->click();
    const QString line =
        QStringLiteral("Remote control couldn't start: 127.0.0.1:%1 — ").arg(squatter.serverPort());
    ASSERT_TRUE(shows(pane.startErrorLine()));
    EXPECT_TRUE(pane.startErrorLine()->text().startsWith(line))
        << pane.startErrorLine()->text().toStdString();
    EXPECT_FALSE(shows(pane.addressRow()));
    EXPECT_FALSE(shows(pane.qrCode()));
    EXPECT_EQ(s.f.model->messageLog().lines().back(), pane.startErrorLine()->text().toStdString());
    // The failed start leaves the setting on, which is what makes the next model try again.
    EXPECT_EQ(s.f.settings.boolValue("Quillmarrow.remoteEnabled"), true);

    // The port is freed first, then the view goes before the model it was built on. The rebuilt
    // model starts the server from the saved setting, without another click.
    squatter.close();
    s.view.reset();
    s.f.model.reset();
    s.f.build();
    EXPECT_NE(s.f.model->remoteControl().server().httpPort(), 0);
    RemoteSettingsPane& again = open();
    EXPECT_FALSE(shows(again.startErrorLine()));
    EXPECT_TRUE(shows(again.addressRow()));
}

TEST_F(RemoteSettingsPaneTest, PicturesOfTheMaskedAndTheRevealedLink) {
    // The token is shown in the revealed picture and encoded in its QR code, so it has to be fixed
    // for the pictures to match from run to run.
    ASSERT_TRUE(s.f.keychain.save(kTokenService, "token", "Qm7xv2LkP9sRt4WzNc8Yba"));
    RemoteSettingsPane& pane = open();
    pane.enableToggle()->click();
    ASSERT_EQ(token(), "Qm7xv2LkP9sRt4WzNc8Yba");
    s.view->resize(SettingsView::kWidth, 520);
    // Lets the resize and its layout take effect before the grab.
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::matchesGolden(s.view->grab().toImage(), "settings-remote-masked"));
    pane.revealButton()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::matchesGolden(s.view->grab().toImage(), "settings-remote-revealed"));
}

}  // namespace
}  // namespace qm
