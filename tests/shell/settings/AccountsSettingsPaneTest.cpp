/*
 * Drives the accounts form with real clicks and keystrokes while the test plays both the Twitch
 * service and the browser. The form works on a TwitchAccount whose API calls reach a local TLS
 * server with canned answers, and whose browser launches are only recorded as URLs. To sign in,
 * the test takes the state from the recorded URL and posts it back, with a token or an error, to
 * the loopback redirect port. Network results arrive later, so tests spin until the account is
 * idle before reading the widgets. Settings, keychain entries, the port and canned answers must be
 * in place before the step that reads them.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "GoldenImage.h"
#include "KitApplication.h"
#include "TestCertificates.h"
#include "TwitchSignInFixture.h"
#include "shell/settings/AccountsSettingsPane.h"
#include "ui/kit/Theme.h"

namespace qm {
namespace {

// Both answers carry the same id, so the channel is that of the signed-in user.
constexpr const char* kUsers = R"({"data":[{"id":"141981764","login":"ada_live"}]})";
constexpr const char* kChannel =
    R"({"data":[{"broadcaster_id":"141981764","title":"Speedruns","game_name":"Celeste"}]})";

// The form over an account whose Helix calls go to a TLS fake signed by the test CA, and whose
// browser is played by the test.
class AccountsPaneTest : public testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, and it stops here before the missing
        // certificates are dereferenced below.
        ASSERT_TRUE(certificates) << "openssl could not make the test certificates";
        server =
            std::make_unique<test::FakeTwitchServer>(certificates->certificate, certificates->key);
        // Defaults for a sign-in that works. A test calls answer() again for the same method and
        // path to replace one.
        server->answer("GET", "/helix/users", 200, kUsers);
        server->answer("GET", "/helix/channels", 200, kChannel);
    }
    void TearDown() override {
        // The pane is built over a reference to the account, so it has to go first.
        pane.reset();
        account.reset();
    }

    // Builds the account and the pane from the current settings, keychain and port, so a test
    // seeds those beforehand. A second call replaces the account, and the old pane must be reset
    // before that.
    void open() {
        TwitchEndpoints endpoints;
        endpoints.helix = server->helixBase();
        endpoints.authorize = QUrl("https://id.example.test/oauth2/authorize");
        endpoints.redirectPort = port;
        endpoints.caCertificates =
            QSslCertificate::fromPath(QString::fromStdString(certificates->ca.string()));
        // The account and the pane share this recorder, so sign-in pages and the console link land
        // in the same list. Returning true reports the launch as done.
        const auto record = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        account = std::make_unique<TwitchAccount>(settings, keychain, queue, endpoints, record);
        pane = std::make_unique<AccountsSettingsPane>(*account, record);
        pane->resize(640, 500);
        pane->show();
    }
    // Asks whether the widget would show if the pane did, so the answer does not depend on the
    // state of the window itself.
    bool shows(const QWidget* widget) const { return widget->isVisibleTo(pane.get()); }
    // Plays the browser: the redirect page, then what its script posts back.
    void completeSignIn(const QByteArray& answer) {
        // The state exists only in the URL opened last, so Connect must have been clicked before.
        // It goes back with the answer, as OAuth uses it to match a reply to its request.
        const QString state = QUrlQuery(opened.back()).queryItemValue("state");
        const QUrl base(QStringLiteral("http://127.0.0.1:%1/auth/twitch").arg(port));
        ASSERT_EQ(browser.get(base).status, 200);
        ASSERT_EQ(
            browser.post(QUrl(base.toString() + "/done"), answer + "&state=" + state.toLatin1())
                .status,
            200);
    }
    // Clears the field first so that the typed ID is its whole content. Key clicks emit textEdited
    // as a user's typing does, which setText does not.
    void signIn() {
        pane->clientIDField()->setText({});
        QTest::keyClicks(pane->clientIDField(), "my-client");
        pane->connectButton()->click();
        completeSignIn("access_token=tok-SECRET-8c1f&scope=x&token_type=bearer");
        // Idle alone would not prove that the sign-in worked, so the broadcaster ID is asked for
        // as well.
        ASSERT_TRUE(test::spinUntil([&] { return account->broadcasterID() && !account->busy(); }));
    }
    // Counts by method because reading the channel uses the same path with GET.
    std::size_t patches() const {
        std::size_t count = 0;
        for (const auto& request : server->requestsTo("/helix/channels"))
            if (request.method == "PATCH") ++count;
        return count;
    }

    // Members are built in the order they are declared, and some need an earlier one: the
    // application comes before any widget, dir before the settings file inside it, and clock
    // before the queue that runs on it.
    QApplication& app = test::kitApplication();
    std::unique_ptr<test::TestCertificates> certificates = test::makeTestCertificates(false);
    test::TempDir dir;
    Settings settings{dir / "preferences.json"};
    InMemoryKeychain keychain;
    ManualHostClock clock;
    ManualMainQueue queue{clock};
    std::unique_ptr<test::FakeTwitchServer> server;
    quint16 port = test::closedLoopbackPort();
    std::vector<QUrl> opened;
    test::Browser browser;
    std::unique_ptr<TwitchAccount> account;
    std::unique_ptr<AccountsSettingsPane> pane;
};

TEST_F(AccountsPaneTest, TheSignInLayoutNamesTheRedirectAndOpensTheConsole) {
    open();
    EXPECT_TRUE(shows(pane->signInLayout()));
    EXPECT_FALSE(shows(pane->connectedLayout()));
    EXPECT_TRUE(pane->setupHelp()->text().contains(account->redirectURI()));
    EXPECT_TRUE(pane->setupHelp()->text().contains("https://dev.twitch.tv/console/apps"));
    EXPECT_FALSE(pane->setupHelp()->text().contains("qmx://"));
    QLabel* link = pane->consoleLink();
    // Aims 8 pixels in from the left edge at half height, to hit the start of the link's text and
    // not blank space beside it.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(8, link->height() / 2));
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl("https://dev.twitch.tv/console/apps")});

    EXPECT_FALSE(pane->connectButton()->isEnabled());
    // Blanks alone do not enable Connect, yet blanks around an ID are kept: " abc " reaches the
    // account and the settings untrimmed.
    QTest::keyClicks(pane->clientIDField(), "   ");
    EXPECT_FALSE(pane->connectButton()->isEnabled());
    pane->clientIDField()->clear();
    QTest::keyClicks(pane->clientIDField(), " abc ");
    EXPECT_EQ(account->clientID(), " abc ");
    EXPECT_TRUE(pane->connectButton()->isEnabled());
    EXPECT_EQ(settings.stringValue(TwitchAccount::kClientIDKey), " abc ");
}

TEST_F(AccountsPaneTest, ConnectSignsInThroughTheBrowserAndShowsTheLogin) {
    open();
    signIn();
    EXPECT_TRUE(shows(pane->connectedLayout()));
    EXPECT_FALSE(shows(pane->signInLayout()));
    EXPECT_EQ(pane->connectedAs()->text(), "Connected as ada_live");
    EXPECT_EQ(pane->titleField()->text(), "Speedruns");
    EXPECT_EQ(pane->categoryField()->text(), "Celeste");
    // findChildren goes through the whole widget tree, hidden layouts included, so the token is
    // looked for in places the user cannot currently see too.
    for (const QLabel* label : pane->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains("tok-SECRET")) << label->text().toStdString();
    for (const QLineEdit* field : pane->findChildren<QLineEdit*>())
        EXPECT_FALSE(field->text().contains("tok-SECRET"));
}

TEST_F(AccountsPaneTest, AStoredTokenWaitsForTheChannelAndANamelessAccountReadsAnEllipsis) {
    settings.setString(TwitchAccount::kClientIDKey, "kept-client");
    keychain.save(TwitchAccount::kTokenService, TwitchAccount::kTokenAccount, "tok-SECRET-1");
    // Leaves out "login", so there is an id to connect with but no name to show.
    server->answer("GET", "/helix/users", 200, R"({"data":[{"id":"141981764"}]})");
    open();
    EXPECT_TRUE(shows(pane->signInLayout()));
    EXPECT_EQ(pane->clientIDField()->text(), "kept-client");
    // Until the queued work runs, the stored token changes nothing on screen: the form still shows
    // the sign-in layout, with the stored client ID filled in.
    queue.runDue();
    ASSERT_TRUE(test::spinUntil([&] { return account->broadcasterID() && !account->busy(); }));
    EXPECT_TRUE(shows(pane->connectedLayout()));
    EXPECT_EQ(pane->connectedAs()->text(), "Connected as …");
}

TEST_F(AccountsPaneTest, OnlyUpdateSendsTheTitleAndCategoryWhileTheButtonWaits) {
    open();
    signIn();
    server->answer("GET", "/helix/search/categories", 200,
                   R"({"data":[{"id":"27471","name":"Minecraft"}]})");
    server->answer("PATCH", "/helix/channels", 204, "");
    // The baseline for the typing below: edits reach the account at once, but the request count
    // must stay where it is until Update is clicked.
    const auto before = server->requests().size();
    pane->titleField()->clear();
    QTest::keyClicks(pane->titleField(), "Any% tonight");
    pane->categoryField()->clear();
    QTest::keyClicks(pane->categoryField(), "minecraft");
    EXPECT_EQ(account->streamTitle(), "Any% tonight");
    EXPECT_EQ(server->requests().size(), before);

    pane->updateButton()->click();
    // Checked straight after the click, before any spinning, so the waiting state has to be set by
    // the click itself.
    EXPECT_TRUE(account->busy());
    EXPECT_FALSE(pane->updateButton()->isEnabled());
    EXPECT_TRUE(shows(pane->spinner()));
    ASSERT_TRUE(test::spinUntil([&] { return !account->busy(); }));
    EXPECT_TRUE(pane->updateButton()->isEnabled());
    EXPECT_FALSE(shows(pane->spinner()));
    ASSERT_EQ(patches(), 1u);
    const auto& patch = server->requestsTo("/helix/channels").back();
    const QJsonObject body = QJsonDocument::fromJson(patch.body).object();
    EXPECT_EQ(body.value("title").toString(), "Any% tonight");
    // The update carries the id found by the category search, not the typed name: "minecraft" is
    // answered with "Minecraft", whose id is 27471.
    EXPECT_EQ(body.value("game_id").toString(), "27471");
    EXPECT_FALSE(shows(pane->errorLine()));

    // The same update again, now refused, to show that a failure ends the wait and leaves the
    // button ready for another try.
    server->answer("PATCH", "/helix/channels", 500, "{}");
    pane->updateButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return !account->busy(); }));
    ASSERT_TRUE(shows(pane->errorLine()));
    EXPECT_EQ(pane->errorLine()->text(), "Twitch API error (500).");
    EXPECT_EQ(pane->errorLine()->palette().color(QPalette::WindowText),
              themeColor(ThemeColor::red));
    EXPECT_TRUE(pane->updateButton()->isEnabled());
}

TEST_F(AccountsPaneTest, AServiceTextWithMarkupShowsAsText) {
    open();
    QTest::keyClicks(pane->clientIDField(), "my-client");
    pane->connectButton()->click();
    // Percent-encoded as in a real redirect: %3Cb%3Edenied%3C%2Fb%3E decodes to <b>denied</b>.
    completeSignIn("error=access_denied&error_description=%3Cb%3Edenied%3C%2Fb%3E");
    ASSERT_TRUE(shows(pane->errorLine()));
    EXPECT_EQ(pane->errorLine()->text(), "<b>denied</b>");
    // text() returns the source string in either mode, so only the format proves that the tags are
    // not rendered. QLabel's default, AutoText, would take them for rich text.
    EXPECT_EQ(pane->errorLine()->textFormat(), Qt::PlainText);
}

TEST_F(AccountsPaneTest, DisconnectReturnsToSignInWithEmptyFieldsAndTheClientIDKept) {
    open();
    signIn();
    pane->disconnectButton()->click();
    EXPECT_TRUE(shows(pane->signInLayout()));
    EXPECT_FALSE(shows(pane->connectedLayout()));
    EXPECT_TRUE(pane->titleField()->text().isEmpty());
    EXPECT_TRUE(pane->categoryField()->text().isEmpty());
    // Disconnecting empties the channel fields but not the client ID, so connecting again needs no
    // retyping.
    EXPECT_EQ(pane->clientIDField()->text(), "my-client");
}

TEST_F(AccountsPaneTest, PicturesSignedOutAndConnected) {
    // The help line names the redirect: the usual port, which nothing here listens on.
    const quint16 free = port;
    // A port picked at run time would change the help line, and the picture with it.
    port = 13379;
    open();
    // Lets pending layout and paint events run before the pane is grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::matchesGolden(pane->grab().toImage(), "settings-accounts-signed-out"));
    // The next open() replaces the account this pane refers to, so the pane goes first.
    pane.reset();
    // The sign-in below is really answered over this port, so the free one is put back.
    port = free;
    open();
    signIn();
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::matchesGolden(pane->grab().toImage(), "settings-accounts-connected"));
}

}  // namespace
}  // namespace qm
