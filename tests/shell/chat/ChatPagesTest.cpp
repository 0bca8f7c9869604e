// The chat tabs' live pages on the chat profile, in this process's web engine on the offscreen
// platform, against pages served on loopback.
#include <gtest/gtest.h>

#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "KitApplication.h"
#include "LoopbackHttpServer.h"
#include "PageHostTesting.h"
#include "TempDir.h"
#include "base/AppPaths.h"
#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "platform/web/chat/ChatWebProfile.h"
#include "shell/chat/ChatDockStore.h"
#include "shell/chat/ChatDockView.h"
#include "shell/chat/ChatWebView.h"
#include "sources/WebBrowserSource.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::processUntil;

QString page(const QString& body = {}) {
    return QStringLiteral("<!DOCTYPE html><html><body><p>chat</p>%1</body></html>").arg(body);
}

class ChatPagesTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { test::kitApplication(); }

    void launch() {
        store = std::make_unique<ChatDockStore>();
        profile = std::make_unique<ChatWebProfile>(applicationSupportDirectory() / "Chat");
        dock = std::make_unique<ChatDockView>(*store, *profile);
        dock->resize(420, 720);
        dock->show();
    }
    void quit() {
        dock.reset();
        profile.reset();
        store.reset();
    }
    void addTab(const QString& path) {
        store->add(ChatTab{Uuid::generate(), path, server.url(path)});
    }
    int count(const QString& path) const {
        int n = 0;
        for (const auto& request : server.requests()) n += request.path == path;
        return n;
    }
    bool requested(const QString& path, int times) {
        return processUntil([&] { return count(path) >= times; });
    }
    QVariant evaluate(QWebEnginePage& onPage, const QString& script) {
        return test::awaitAnswer<QVariant>([&](auto done) {
                   onPage.runJavaScript(script, [done](const QVariant& value) { done(value); });
               })
            .value_or(QVariant());
    }
    bool becomesTrue(QWebEnginePage& onPage, const QString& check) {
        return processUntil([&] { return evaluate(onPage, check).toBool(); });
    }
    // The engine writes its cookie file from its own threads after the profile is gone, as a
    // quitting studio's engine does before the process ends; a relaunch in this process waits
    // for that write rather than race it.
    static bool cookieOnDisk(const std::string& name) {
        return processUntil([&] {
            std::ifstream in(applicationSupportDirectory() / "Chat" / "Cookies", std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), {}};
            return bytes.find(name) != std::string::npos;
        });
    }
    bool loaded(ChatWebView& view) {
        return processUntil(
            // Before the page commits, the view holds a blank document that is complete too.
            [&] {
                return evaluate(*view.page(),
                                "document.readyState === 'complete' && "
                                "location.protocol === 'http:'")
                    .toBool();
            });
    }

    test::ScopedDataDir data;
    test::LoopbackHttpServer server;
    std::unique_ptr<ChatDockStore> store;
    std::unique_ptr<ChatWebProfile> profile;
    std::unique_ptr<ChatDockView> dock;
};

TEST_F(ChatPagesTest, EachPageLoadsOnceReloadTakesTheShownOneAndSwitchesLoadNothing) {
    for (const char* path : {"/a", "/b", "/c"}) server.route(path, page());
    launch();
    for (const char* path : {"/a", "/b", "/c"}) addTab(path);
    for (const char* path : {"/a", "/b", "/c"}) ASSERT_TRUE(requested(path, 1)) << path;
    const auto& tabs = store->tabs();

    for (const ChatTab& tab : tabs) store->setSelectedID(tab.id);
    dock->reloadCurrent();
    ASSERT_TRUE(requested("/c", 2));
    // Every switch comes before that reload's request, so one it caused would be seen by now.
    store->setSelectedID(tabs[0].id);
    store->setSelectedID(tabs[1].id);
    dock->reloadButton().click();
    ASSERT_TRUE(requested("/b", 2));
    EXPECT_EQ(count("/a"), 1);
    EXPECT_EQ(count("/b"), 2);
    EXPECT_EQ(count("/c"), 2);

    for (const auto& request : server.requests()) {
        SCOPED_TRACE(request.userAgent.toStdString());
        EXPECT_TRUE(request.userAgent.contains("X11; Linux"));
        EXPECT_TRUE(request.userAgent.contains("Chrome/"));
        EXPECT_FALSE(request.userAgent.contains("QtWebEngine"));
    }
    EXPECT_EQ(chatUserAgent("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like "
                            "Gecko) QtWebEngine/6.4.2 Chrome/102.0.5005.177 Safari/537.36"),
              "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
              "Chrome/102.0.5005.177 Safari/537.36");
}

TEST_F(ChatPagesTest, ASignInIsSharedByEveryTabAndKeptAcrossLaunchesApartFromBrowserSources) {
    server.route("/sign-in", page(),
                 "Set-Cookie: session=chat-user; Max-Age=86400; Path=/; HttpOnly\r\n");
    server.route("/room", page());
    server.route("/browser", page());
    launch();
    addTab("/sign-in");
    ASSERT_TRUE(requested("/sign-in", 1));
    ASSERT_TRUE(loaded(*dock->webView(store->tabs()[0].id)));
    addTab("/room");
    ASSERT_TRUE(requested("/room", 1));
    EXPECT_EQ(server.latest("/room")->cookie, "session=chat-user");

    // The browser sources' page host, on its own profile beside this one.
    SteadyHostClock clock;
    QtMainQueue queue;
    auto host =
        std::make_shared<BrowserPageHost>(applicationSupportDirectory() / "Browser", queue, clock);
    WebBrowserSource browser("browser:test", "Test page", server.url("/browser").toStdString(),
                             host, queue, clock);
    ASSERT_TRUE(browser.start());
    ASSERT_TRUE(requested("/browser", 1));
    EXPECT_TRUE(server.latest("/browser")->cookie.isEmpty());
    EXPECT_TRUE(processUntil([&] { return browser.latestPixelBuffer() != nullptr; }));

    quit();
    ASSERT_TRUE(cookieOnDisk("chat-user"));
    launch();
    ASSERT_EQ(store->tabs().size(), 2u);
    ASSERT_TRUE(requested("/sign-in", 2));
    ASSERT_TRUE(requested("/room", 2));
    EXPECT_EQ(server.latest("/sign-in")->cookie, "session=chat-user");
    EXPECT_EQ(server.latest("/room")->cookie, "session=chat-user");
    browser.stop();
}

TEST_F(ChatPagesTest, APageCannotLeaveTheWebOpenWindowsDownloadOrUseDevices) {
    server.route("/contain", page());
    server.route("/popup", page());
    server.route("/download", "not for the disk",
                 "Content-Disposition: attachment; filename=\"chat-download.txt\"\r\n");
    launch();
    addTab("/contain");
    ChatWebView& view = *dock->shownWebView();
    ASSERT_TRUE(loaded(view));
    QWebEnginePage& onPage = *view.page();

    struct Case {
        const char* name;
        const char* attempt;
        const char* check;  // true once the attempt came to nothing
    };
    const char* staysOnThePage = "window.marker === 'kept' && location.pathname === '/contain'";
    const Case cases[]{
        {"a local file", "location.href = 'file:///etc/passwd'", staysOnThePage},
        {"a data page", "location.href = 'data:text/html,<p>elsewhere</p>'", staysOnThePage},
        {"the overlay scheme", "location.href = 'qm-overlay:/index.html'", staysOnThePage},
        {"another program's scheme", "location.href = 'steam://x'", staysOnThePage},
        {"a new window", "window.opened = window.open('/popup')",
         "window.opened === null && window.marker === 'kept'"},
        {"a download", "location.href = '/download'", staysOnThePage},
        {"the camera and microphone",
         "navigator.mediaDevices.getUserMedia({audio: true, video: true})"
         ".then(() => { window.outcome = 'granted'; }, () => { window.outcome = 'denied'; })",
         "window.outcome === 'denied'"},
        {"notifications", "Notification.requestPermission().then(p => { window.outcome = p; })",
         "window.outcome === 'denied'"},
    };
    int probe = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++probe;
        // The probe's timer dies with the document, so its request shows the page stayed.
        const QString probePath = QStringLiteral("/probe?%1").arg(probe);
        evaluate(onPage, QStringLiteral("window.marker = 'kept'; window.outcome = undefined;"
                                        "try { %1; } catch (e) {}"
                                        "setTimeout(() => fetch('%2'), 300); true")
                             .arg(QString::fromUtf8(c.attempt), probePath));
        EXPECT_TRUE(requested(probePath, 1));
        EXPECT_TRUE(becomesTrue(onPage, QString::fromUtf8(c.check)));
    }
    EXPECT_EQ(count("/popup"), 0);
    EXPECT_EQ(count("/download"), 1);
    const fs::path downloads =
        fs::path(profile->profile().downloadPath().toStdString()) / "chat-download.txt";
    EXPECT_FALSE(fs::exists(downloads));
    for (const auto& entry : fs::recursive_directory_iterator(applicationSupportDirectory())) {
        EXPECT_NE(entry.path().filename(), "chat-download.txt");
    }
}

}  // namespace
}  // namespace qm
