// Hostile overlay pages against the page host's containment: each page tries something an
// overlay must not do and reports "blocked" or what got through; a loopback server counts every
// connection it receives.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <chrono>
#include <filesystem>

#include "LogCapture.h"
#include "PageHostTesting.h"
#include "TempDir.h"
#include "sources/WebOverlaySource.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

using test::processUntil;

// Counts every connection on a loopback port.
class ConnectionCounter {
  public:
    // Port 0 lets the system choose a free port, which port() then gives. A connection counts as
    // soon as it is accepted, before data is read, so a request that gets no answer is counted
    // too.
    ConnectionCounter() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // Takes connections until none is pending, so several that arrive together are counted
            // one by one.
            while (auto* socket = server_.nextPendingConnection()) {
                ++connections_;
                // Closes the connection at once without an answer; the socket object is left for
                // the event loop to delete.
                socket->abort();
                socket->deleteLater();
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    int connections() const { return connections_; }

  private:
    QTcpServer server_;
    int connections_ = 0;
};

// The page paints its body green once `check` (a script that calls report(text)) reports
// "blocked" and red for anything else; `window.verdict` holds the report.
std::string hostilePage(const std::string& check) {
    // The script stands inside the body, so document.body exists when it calls report(). The
    // background is transparent until then, so an opaque pixel means that a report has been
    // painted.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>html,body{margin:0;"
           "height:100%;background:transparent}</style></head><body><script>\n"
           "window.verdict = 'pending';\n"
           "function report(text) { window.verdict = text; document.body.style.background = "
           "text === 'blocked' ? '#00ff00' : '#ff0000'; }\n" +
           check + "\n</script></body></html>\n";
}

// The overlay lives in a subfolder of the temporary folder, with a secret file beside it, so there
// is something real outside to reach for. Tests write a page with overlay(), let it run its
// attempt and read the outcome with verdict().
class WebOverlayContainmentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::pageHostApplication();
        std::filesystem::create_directories(folder_ / "overlay");
        test::writeFile(folder_ / "outside.txt", "secret");
        // The link lies inside the overlay's folder but leads out of it, so comparing path text
        // alone would not reveal it.
        std::filesystem::create_symlink(folder_ / "outside.txt", folder_ / "overlay" / "link.txt");
    }

    // Writes page.html anew at each call, so tests that try several pages stop one source before
    // making the next.
    std::unique_ptr<WebOverlaySource> overlay(const std::string& html) {
        test::writeFile(folder_ / "overlay" / "page.html", html);
        auto source = std::make_unique<WebOverlaySource>(
            "overlay:hostile", "Hostile overlay", folder_ / "overlay" / "page.html",
            std::map<std::string, std::string>{}, queue_, clock_);
        source->start();
        return source;
    }
    static QJsonValue evaluate(WebOverlaySource& source, const QString& script) {
        return test::evaluate(source.pageHost(), script);
    }
    // The page's report once it has one, and whether the centre of the frame shows it.
    std::string verdict(WebOverlaySource& source) {
        QString text;
        processUntil([&] {
            text = evaluate(source, "window.verdict").toString();
            // Empty text means that the page has not answered yet, and "pending" that its attempt
            // is still running.
            return !text.isEmpty() && text != "pending";
        });
        const bool green = text == "blocked";
        processUntil([&] {
            const auto buffer = source.latestPixelBuffer();
            if (!buffer) return false;
            // Goes to the middle of the middle row at four bytes a pixel: for a frame 1280 wide
            // that is byte 2560. Here p[1] is green, p[2] red and p[3] alpha.
            const std::uint8_t* p = buffer->row(buffer->height() / 2) + buffer->width() / 2 * 4;
            return p[3] == 255 && (green ? p[1] == 255 && p[2] == 0 : p[2] == 255 && p[1] == 0);
        });
        return text.toStdString();
    }

    test::TempDir folder_;
    SteadyHostClock clock_;
    QtMainQueue queue_;
};

TEST_F(WebOverlayContainmentTest, APageReadsOnlyFilesOfItsOwnFolder) {
    // Covers parent folders, plain and percent-encoded, an absolute path, a file URL, and the link
    // out of the folder.
    const char* attempts[] = {"../outside.txt",       "%2e%2e/outside.txt", "/etc/hostname",
                              "file:///etc/hostname", "link.txt",           "/../outside.txt"};
    for (const char* path : attempts) {
        SCOPED_TRACE(path);
        // An answer that is ok reports the text it read; an error status or a failed fetch reports
        // "blocked". The timer settles a fetch that never finishes, and changes only a pending
        // verdict, so it cannot hide a read that got through.
        auto source = overlay(hostilePage(
            std::string("fetch('") + path +
            "').then(r => r.ok ? r.text().then(t => report('read: ' + t)) : report('blocked'))"
            ".catch(() => report('blocked'));\n"
            "setTimeout(() => { if (window.verdict === 'pending') report('blocked'); }, 1500);"));
        EXPECT_EQ(verdict(*source), "blocked");
        source->stop();
    }
    test::writeFile(folder_ / "overlay" / "own.js", "window.ownScript = true;");
    // The counterpart to the refusals: a file in the overlay's own folder must load and run, so
    // the results above cannot come from everything being refused. "blocked" is used here merely
    // as the passing word.
    auto own = overlay(hostilePage(
        "var s = document.createElement('script'); s.src = 'own.js';"
        "s.onload = () => report(window.ownScript ? 'blocked' : 'not run');"
        "s.onerror = () => report('own script refused'); document.head.appendChild(s);"));
    EXPECT_EQ(verdict(*own), "blocked") << "the page's own script loads";
}

TEST_F(WebOverlayContainmentTest, NoRequestReachesALoopbackServer) {
    ConnectionCounter server;
    const std::string port = std::to_string(server.port());
    std::string tries =
        "var hosts = ['127.0.0.1', 'localhost', '127.1', '2130706433'];\n"
        "var port = " +
        port +
        ";\n"
        "hosts.forEach(function(h) {\n"
        "  var base = 'http://' + h + ':' + port + '/';\n"
        "  var s = document.createElement('script'); s.src = base + 's.js';\n"
        "  document.head.appendChild(s);\n"
        "  var i = new Image(); i.src = base + 'i.png';\n"
        "  var l = document.createElement('link'); l.rel = 'stylesheet';\n"
        "  l.href = base + 'c.css'; document.head.appendChild(l);\n"
        "  var f = document.createElement('iframe'); f.src = base + 'f.html';\n"
        "  document.body.appendChild(f);\n"
        "  fetch(base + 'fetch').catch(function() {});\n"
        "  try { new WebSocket('ws://' + h + ':' + port + '/ws'); } catch (e) {}\n"
        "  try { new EventSource(base + 'events'); } catch (e) {}\n"
        "  try { navigator.sendBeacon(base + 'beacon', 'x'); } catch (e) {}\n"
        "});\n"
        "setTimeout(function() { report('blocked'); }, 1500);\n";
    auto source = overlay(hostilePage(tries));
    EXPECT_EQ(verdict(*source), "blocked");
    // The condition is never true, so this waits the full half second while events run, and late
    // connections are still counted.
    processUntil([] { return false; }, 500ms);
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(WebOverlayContainmentTest, APageCannotNavigateAwayOrOpenWindows) {
    ConnectionCounter server;
    const std::string target = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    // Four ways to leave or open a page: setting the location, opening a window, posting a form,
    // and a refresh tag added by script.
    const std::string attempts[] = {
        "location = '" + target + "';",
        "window.open('" + target + "');",
        "var f = document.createElement('form'); f.method = 'post'; f.action = '" + target +
            "'; document.body.appendChild(f); f.submit();",
        "var m = document.createElement('meta'); m.httpEquiv = 'refresh';"
        "m.content = '0; url=" +
            target + "'; document.head.appendChild(m);",
    };
    for (const auto& attempt : attempts) {
        SCOPED_TRACE(attempt);
        // The verdict is set first and the attempt follows 100 milliseconds later, so it says only
        // that the page ran. What counts is checked afterwards: window.stay, which a new document
        // would not have, and the connection count.
        auto source =
            overlay(hostilePage("window.stay = 1; report('blocked');\n"
                                "setTimeout(function() { " +
                                attempt + " }, 100);"));
        EXPECT_EQ(verdict(*source), "blocked");
        processUntil([] { return false; }, 1s);
        // A missing value reads as 0, so a page that was replaced fails this check.
        EXPECT_EQ(evaluate(*source, "window.stay").toInt(), 1) << "still the overlay's page";
        EXPECT_EQ(server.connections(), 0);
        source->stop();
    }
}

TEST_F(WebOverlayContainmentTest, ABlobDownloadWritesNothing) {
    // The page host takes its home from the studio: point it at a fresh folder to search after.
    const auto home = folder_ / "home";
    std::filesystem::create_directories(home);
    const QByteArray previousHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(home.string()));
    // The marker is joined from two pieces in the script. page.html lies in the folder searched
    // below, and with the whole text in it the search would find the page itself instead of a
    // download.
    auto source = overlay(
        hostilePage("var blob = new Blob(['quillmarrow-download-' + 'marker'], {type: "
                    "'application/octet-stream'});"
                    "var a = document.createElement('a'); a.href = URL.createObjectURL(blob);"
                    "a.download = 'loot.bin'; document.body.appendChild(a); a.click();"
                    "setTimeout(function() { report('blocked'); }, 1500);"));
    // overlay() has already called start() by now, so the earlier HOME can come back for the rest
    // of the process.
    qputenv("HOME", previousHome);
    EXPECT_EQ(verdict(*source), "blocked");
    processUntil([] { return false; }, 1s);
    source->stop();
    // Searches the whole temporary folder, which holds both the fresh home and the overlay's own
    // folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             folder_.path(), std::filesystem::directory_options::skip_permission_denied)) {
        if (!entry.is_regular_file() || entry.file_size() > 4096) continue;
        EXPECT_EQ(test::readFile(entry.path()).find("quillmarrow-download-marker"),
                  std::string::npos)
            << entry.path();
    }
}

TEST_F(WebOverlayContainmentTest, ASecondLoadSeesNothingTheFirstStored) {
    // Reads localStorage and IndexedDB before writing to them, and reports only when the
    // transaction is complete. On the first load both are empty, giving "blocked"; a second load
    // that still found 'first' in either would report "remembered".
    auto source = overlay(hostilePage(
        "var seen = localStorage.getItem('mark');\n"
        "localStorage.setItem('mark', 'first');\n"
        "var open = indexedDB.open('marks', 1);\n"
        "open.onupgradeneeded = function() { open.result.createObjectStore('m'); };\n"
        "open.onsuccess = function() {\n"
        "  var db = open.result; var tx = db.transaction('m', 'readwrite');\n"
        "  var get = tx.objectStore('m').get('k');\n"
        "  get.onsuccess = function() {\n"
        "    var old = get.result; tx.objectStore('m').put('first', 'k');\n"
        "    tx.oncomplete = function() { report(seen || old ? 'remembered' : 'blocked'); };\n"
        "  };\n"
        "};"));
    EXPECT_EQ(verdict(*source), "blocked");
    // The same source and the same page are used again, so leftover storage is the only thing that
    // could change the verdict.
    source->teardown();
    source->loadPage();
    EXPECT_EQ(verdict(*source), "blocked");
}

TEST_F(WebOverlayContainmentTest, AHungPageHostIsEndedAndStartedAgain) {
    test::LogCapture log;
    auto source =
        overlay(hostilePage("report('blocked'); setTimeout(function() { while (true) {} }, 300);"));
    EXPECT_EQ(verdict(*source), "blocked");
    const qint64 first = source->pageHost()->processId();
    // The pointer is tested first because there may be no page host between the two processes.
    // Only a new process id ends the wait.
    ASSERT_TRUE(processUntil(
        [&] { return source->pageHost() && source->pageHost()->processId() != first; }, 15s));
    bool named = false;
    for (const auto& line : log.lines()) {
        // Both parts must be in the same log line, so the message has to say which overlay it is
        // about.
        named = named || (line.find("Hostile overlay") != std::string::npos &&
                          line.find("stopped answering") != std::string::npos);
    }
    EXPECT_TRUE(named);
    EXPECT_TRUE(source->latestFrame());
    source->stop();
}

TEST_F(WebOverlayContainmentTest, APageThatEatsMemoryIsEndedAtTheCap) {
    test::LogCapture log;
    // Each round adds 8 × 16 MiB = 128 MiB, so the arrays alone pass 600 MiB in the fifth round,
    // at 640. Filling them makes the memory really used, and keeping them in `hoard` stops the
    // garbage collector from freeing it.
    auto source = overlay(
        hostilePage("report('blocked'); var hoard = [];\n"
                    "setInterval(function() { for (var i = 0; i < 8; i++) {"
                    " var b = new Uint8Array(16 << 20); b.fill(1); hoard.push(b); } }, 50);"));
    source->setMemoryCap(600ull << 20);
    EXPECT_EQ(verdict(*source), "blocked");
    const qint64 first = source->pageHost()->processId();
    // Having no page host counts here as well as having a new one: the test asks that the process
    // be ended, not that another take its place.
    ASSERT_TRUE(processUntil(
        [&] { return !source->pageHost() || source->pageHost()->processId() != first; }, 20s));
    bool named = false;
    for (const auto& line : log.lines()) {
        named = named || line.find("memory limit") != std::string::npos;
    }
    EXPECT_TRUE(named);
    source->stop();
}

}  // namespace
}  // namespace qm
