// Web browser sources on the real shared browser page host, under a private Xvfb, with pages
// served by a loopback HTTP server that the tests start.
#include <gtest/gtest.h>
#include <signal.h>

#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <vector>

#include "LockedManualMainQueue.h"
#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "PageHostTesting.h"
#include "PixelProbe.h"
#include "QtEvents.h"
#include "TempDir.h"
#include "X11TestWindows.h"
#include "XvfbServer.h"
#include "sources/WebBrowserSource.h"

namespace qm {
namespace {

using namespace std::chrono_literals;
using test::processUntil;

// The colour string goes in twice, as the background and as window.marker, through the one arg()
// call, which replaces both %1 marks. A test can then recognise the page from captured pixels or
// from the script value. The marker is compared as text, so "#ff0000" must be spelled the same way
// in the page and in the expectation.
QString colourPage(const char* colour) {
    return QStringLiteral(
               "<!DOCTYPE html><html><body style=\"margin:0;background:%1\">"
               "<script>window.marker = '%1';</script></body></html>")
        .arg(QString::fromLatin1(colour));
}

// One virtual display serves the whole suite, while the profile folder, HTTP server, clock and
// queue are new for each test, so cookies and counted requests do not pass from one test to the
// next. Tests build a source on a page host, start it, then poll with processUntil until its
// pixels, its view state or the server's request list show the result.
class WebBrowserSourceTest : public ::testing::Test {
  protected:
    // The application object comes first. DISPLAY is changed for this whole process before a test
    // makes a page host, so child processes started later inherit the private display. When Xvfb
    // did not start, DISPLAY stays as it was and SetUp fails the tests.
    static void SetUpTestSuite() {
        test::pageHostApplication();
        xvfb_ = new test::XvfbServer();
        if (xvfb_->isRunning()) qputenv("DISPLAY", QByteArray::fromStdString(xvfb_->display()));
    }
    static void TearDownTestSuite() {
        delete xvfb_;
        xvfb_ = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without
        // its display.
        ASSERT_TRUE(xvfb_->isRunning()) << "Xvfb did not start";
        server_.route("/red", colourPage("#ff0000"));
        server_.route("/green", colourPage("#00ff00"));
        server_.route("/blue", colourPage("#0000ff"));
    }

    // Hosts made in the same test get the same profile folder, which is how cookies can reach a
    // second host. Sources that are to share one page host must be handed the same pointer:
    // calling this twice gives two hosts.
    std::shared_ptr<BrowserPageHost> makeHost(MainQueue& queue, const HostClock& clock) {
        return std::make_shared<BrowserPageHost>(profile_ / "Browser", queue, clock);
    }
    std::unique_ptr<WebBrowserSource> browser(const QString& address,
                                              std::shared_ptr<BrowserPageHost> host,
                                              MainQueue& queue, const HostClock& clock,
                                              const char* id = "browser:test") {
        return std::make_unique<WebBrowserSource>(id, "Test page", address.toStdString(),
                                                  std::move(host), queue, clock);
    }
    // Turns the asynchronous viewState call into a blocking one. With no running page host, no
    // view or no answer it gives an empty object, where a lookup yields Undefined. That equals
    // neither true, false nor a string, so a polling caller simply asks again.
    static QJsonObject state(const WebBrowserSource& source) {
        PageHostClient* client = source.browserHost().runningClient();
        if (!client || !source.view()) return {};
        const int view = *source.view();
        return test::awaitAnswer<QJsonObject>([&](auto done) { client->viewState(view, done); })
            .value_or(QJsonObject());
    }
    // Undefined stands for no page host, no view, no answer, or a script with no value, so
    // comparing the result with a string is false until the page is ready. Scripts run for their
    // effect, such as setting location.href, ignore the result.
    static QJsonValue evaluate(const WebBrowserSource& source, const QString& script) {
        PageHostClient* client = source.browserHost().runningClient();
        if (!client || !source.view()) return QJsonValue(QJsonValue::Undefined);
        const int view = *source.view();
        return test::awaitAnswer<QJsonValue>(
                   [&](auto done) { client->runJavaScriptInView(view, script, done); })
            .value_or(QJsonValue(QJsonValue::Undefined));
    }
    // Makes a new request at each poll. QJsonValue compares type as well as value, so a flag must
    // be passed as true and not as "true".
    static bool stateHas(const WebBrowserSource& source, const char* key, const QJsonValue& value,
                         std::chrono::milliseconds limit = 20s) {
        return processUntil([&] { return state(source).value(key) == value; }, limit);
    }
    // Clicks at a desktop position, as the operator does.
    static bool click(int x, int y) {
        QProcess xdotool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", QString::fromStdString(xvfb_->display()));
        xdotool.setProcessEnvironment(environment);
        // Move and click go in one xdotool call, so the pointer is in place before button 1 is
        // pressed.
        xdotool.start("xdotool",
                      {"mousemove", QString::number(x), QString::number(y), "click", "1"});
        // False also covers a program that cannot be started or runs past ten seconds. The wait
        // blocks this thread without running the event loop, so the effects of the click are seen
        // only by a later processUntil.
        return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
    }
    // Runs xdotool with `arguments` on the test's display.
    static bool xdotool(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", QString::fromStdString(xvfb_->display()));
        process.setProcessEnvironment(environment);
        process.start("xdotool", arguments);
        return process.waitForFinished(10000) && process.exitCode() == 0;
    }
    // Adds the button's offset to the window's desktop position: a window at 100, 50 is clicked at
    // 1244, 69. The window must already be viewable, or the click lands on whatever else is at
    // that spot.
    static bool clickUsePage(const WebBrowserSource& source) {
        const QJsonObject shown = state(source);
        // The button's centre: 1084 + 60 from the left, 5 + 14 from the top.
        return click(shown.value("x").toInt() + 1144, shown.value("y").toInt() + 19);
    }

    static inline test::XvfbServer* xvfb_ = nullptr;
    // Members outlive the sources and hosts that a test body holds as locals, so the queue and
    // clock passed to those by reference are still there while they are destroyed.
    test::TempDir profile_;
    test::LoopbackHttpServer server_;
    SteadyHostClock clock_;
    QtMainQueue queue_;
};

// Two sources with different ids get the same host pointer. Distinct page colours show whether a
// frame ended up with the wrong source.
TEST_F(WebBrowserSourceTest, AllSourcesShareOnePageHostAndEachCapturesItsOwnPage) {
    auto host = makeHost(queue_, clock_);
    auto red = browser(server_.url("/red"), host, queue_, clock_, "browser:red");
    auto blue = browser(server_.url("/blue"), host, queue_, clock_, "browser:blue");
    ASSERT_TRUE(red->start());
    ASSERT_TRUE(blue->start());
    // Both colours are tested in one condition, so both sources must hold their own page at the
    // same moment. Frames sent to the wrong source would keep it false until the time limit.
    ASSERT_TRUE(processUntil([&] {
        return test::centreRgb(red->latestPixelBuffer()) == 0xff0000 &&
               test::centreRgb(blue->latestPixelBuffer()) == 0x0000ff;
    }));
    EXPECT_EQ(host->generation(), 1u) << "one page host for both";
    const auto buffer = red->latestPixelBuffer();
    EXPECT_EQ(buffer->width(), 1280);
    EXPECT_EQ(buffer->height(), 720);

    const QJsonObject shown = state(*red);
    EXPECT_EQ(shown.value("address").toString(), server_.url("/red"));
    EXPECT_FALSE(shown.value("interactive").toBool());
    test::X11TestWindows x11(xvfb_->display());
    // The window id travels as a JSON number, which is a double. A double holds any 32-bit id
    // exactly, so the cast back loses nothing.
    EXPECT_FALSE(x11.isViewable(xcb_window_t(shown.value("windowId").toDouble())))
        << "a capturing window is never on screen";
    red->stop();
    blue->stop();
}

// Separates the page being shown from the address being remembered: browsing changes only the
// first, and the button copies it to the second. The manual clock lets the test step through the
// time for which the button says it has saved.
TEST_F(WebBrowserSourceTest, BrowsingShowsInTheFieldAndOnlyUseThisPageRemembersIt) {
    ManualHostClock clock;
    test::LockedManualMainQueue queue(clock);
    auto host = makeHost(queue, clock);
    auto source = browser(server_.url("/red"), host, queue, clock);
    std::vector<std::string> changes;
    source->setOnURLChange([&](const std::string& address) { changes.push_back(address); });
    ASSERT_TRUE(source->start());
    // The manual queue runs work when the test tells it to, so what is due after start() is run
    // here before waiting for the page.
    queue.runDue();
    ASSERT_TRUE(processUntil([&] { return evaluate(*source, "window.marker") == "#ff0000"; }));
    EXPECT_EQ(state(*source).value("address").toString(), server_.url("/red"));

    // The page navigates itself, as a followed link would, without going through navigate(). The
    // view's address changes, while urlString() must still give /red and the callback must stay
    // silent.
    evaluate(*source, QStringLiteral("location.href = '%1'").arg(server_.url("/green")));
    ASSERT_TRUE(stateHas(*source, "address", server_.url("/green")));
    EXPECT_EQ(source->urlString(), server_.url("/red").toStdString())
        << "browsing remembers nothing";
    EXPECT_TRUE(changes.empty());

    source->showInteractive();
    ASSERT_TRUE(stateHas(*source, "interactive", true));
    test::X11TestWindows x11(xvfb_->display());
    const auto window = xcb_window_t(state(*source).value("windowId").toDouble());
    // Being interactive in the view state is not enough for a real click: the X server must also
    // show the window.
    ASSERT_TRUE(processUntil([&] { return x11.isViewable(window); }, 10s));
    ASSERT_TRUE(clickUsePage(*source));
    ASSERT_TRUE(processUntil([&] { return !changes.empty(); }, 10s));
    // Comparing the whole list checks the count too: one click gives exactly one callback.
    EXPECT_EQ(changes, std::vector<std::string>{server_.url("/green").toStdString()});
    EXPECT_EQ(source->urlString(), server_.url("/green").toStdString());
    EXPECT_TRUE(stateHas(*source, "captureTitle", "Saved ✓"));
    // The saved title must still be there after 1.1 seconds of manual time and be gone after 1.3,
    // so the change back has to fall between those two points.
    queue.advance(1.1);
    // Lets real time pass as well, so that a title change made too early would have arrived before
    // the check.
    test::processEventsFor(0.3);
    EXPECT_EQ(state(*source).value("captureTitle").toString(), "Saved ✓");
    queue.advance(0.2);
    EXPECT_TRUE(stateHas(*source, "captureTitle", "Use this page"));

    // On an empty page the button changes nothing.
    evaluate(*source, "location.href = 'about:blank'");
    ASSERT_TRUE(stateHas(*source, "url", "about:blank"));
    ASSERT_TRUE(clickUsePage(*source));
    // Something that must not happen cannot be polled for, so the test waits a fixed second and
    // then checks that the list, the address and the title are unchanged.
    test::processEventsFor(1.0);
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(source->urlString(), server_.url("/green").toStdString());
    EXPECT_EQ(state(*source).value("captureTitle").toString(), "Use this page");
    // The callback holds a reference to `changes`, which is declared after the source and so
    // destroyed before it. Tearing down here ends the source's work while the list still exists.
    source->teardown();
}

// Covers both ways an address comes in: navigate() called by the program, and text typed into the
// window. Both must end in the same callback and the same remembered address.
TEST_F(WebBrowserSourceTest, TypedAddressesAreNormalisedLoadedAndRemembered) {
    auto source = browser(server_.url("/red"), makeHost(queue_, clock_), queue_, clock_);
    std::vector<std::string> changes;
    source->setOnURLChange([&](const std::string& address) { changes.push_back(address); });
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(
        processUntil([&] { return test::centreRgb(source->latestPixelBuffer()) == 0xff0000; }));

    // Only blanks give no address at all, so the remembered page stays and no callback comes.
    source->navigate("   ");
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(source->urlString(), server_.url("/red").toStdString());

    const QString typed = "  " + server_.url("/green") + " \n";
    source->navigate(typed.toStdString());
    // Checked with no wait in between, so navigate() must store the trimmed address and call back
    // before it returns. Only the loading of the page is waited for.
    EXPECT_EQ(source->urlString(), server_.url("/green").toStdString());
    EXPECT_EQ(changes, std::vector<std::string>{server_.url("/green").toStdString()});
    EXPECT_TRUE(
        processUntil([&] { return test::centreRgb(source->latestPixelBuffer()) == 0x00ff00; }));
    EXPECT_EQ(state(*source).value("address").toString(), server_.url("/green"));

    // Typed by the operator into the window's own address field, then Return.
    source->showInteractive();
    ASSERT_TRUE(stateHas(*source, "interactive", true));
    test::X11TestWindows x11(xvfb_->display());
    const QJsonObject shown = state(*source);
    ASSERT_TRUE(processUntil(
        [&] { return x11.isViewable(xcb_window_t(shown.value("windowId").toDouble())); }, 10s));
    // 500 from the left falls in the address field, and 19 from the top is the same height as the
    // button's centre.
    ASSERT_TRUE(click(shown.value("x").toInt() + 500, shown.value("y").toInt() + 19));
    const QString blue = server_.url("/blue").mid(QStringLiteral("http://").size());
    // Empties the field first, since typing would otherwise add to the address already shown.
    ASSERT_TRUE(xdotool({"key", "ctrl+a", "BackSpace"}));
    // The scheme has to be typed: an address without one becomes https, and the test server is
    // reached by http. The delay leaves 20 milliseconds between keystrokes.
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "http://" + blue}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    // The first entry came from navigate() above, so the typed address is the second.
    ASSERT_TRUE(processUntil([&] { return changes.size() == 2; }, 20s));
    EXPECT_EQ(changes.back(), server_.url("/blue").toStdString());
    EXPECT_TRUE(
        processUntil([&] { return test::centreRgb(source->latestPixelBuffer()) == 0x0000ff; }));
    source->stop();
}

TEST_F(WebBrowserSourceTest, TheCloseButtonHidesTheWindowWhileCaptureGoesOn) {
    auto source = browser(server_.url("/red"), makeHost(queue_, clock_), queue_, clock_);
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(
        processUntil([&] { return test::centreRgb(source->latestPixelBuffer()) == 0xff0000; }));
    test::X11TestWindows x11(xvfb_->display());
    // Every picture captured while the window goes on screen and back shows the page: the blank
    // a page shows until it paints again after its window moved would flash on air.
    std::vector<unsigned> notThePage;
    // Samples the centre pixel whenever the frame time has moved on, and collects the colours that
    // are not the page's red. It succeeds only after at least 12 new frames with `done` true as
    // well. If the window is already viewable at the third frame, sampling still goes on to the
    // twelfth, which covers the moments after the move. Capture that stalls runs into the ten
    // second limit and returns false.
    const auto captureUntil = [&](const std::function<bool()>& done) {
        double last = source->lastFrameAt();
        int frames = 0;
        return processUntil(
            [&] {
                if (source->lastFrameAt() > last) {
                    last = source->lastFrameAt();
                    ++frames;
                    const unsigned centre = test::centreRgb(source->latestPixelBuffer());
                    if (centre != 0xff0000) notThePage.push_back(centre);
                }
                return frames >= 12 && done();
            },
            10s);
    };
    for (int round = 0; round < 2; ++round) {  // and it can be shown again
        SCOPED_TRACE(round);
        source->showInteractive();
        ASSERT_TRUE(stateHas(*source, "interactive", true));
        // The window id is read again in each round instead of being assumed to stay the same
        // after a close.
        const auto window = xcb_window_t(state(*source).value("windowId").toDouble());
        ASSERT_TRUE(captureUntil([&] { return x11.isViewable(window); }));
        x11.requestClose(window);
        ASSERT_TRUE(stateHas(*source, "interactive", false));
        EXPECT_TRUE(captureUntil([&] { return !x11.isViewable(window); })) << "capture goes on";
    }
    // Checked once after both rounds. Comparing with an empty list makes a failure print the
    // colours that were captured.
    EXPECT_EQ(notThePage, std::vector<unsigned>{});
    source->stop();
}

TEST_F(WebBrowserSourceTest, StopAndStartReopenTheRememberedPageWithItsCookies) {
    // Max-Age makes this a persistent cookie, which a browser keeps beyond its own run. Without it
    // the cookie would last for the session only, and the second page host below could not be
    // expected to send it.
    server_.route("/login", colourPage("#ff0000"),
                  "Set-Cookie: qm_login=kept; Max-Age=3600; Path=/\r\n");
    server_.route("/account", colourPage("#0000ff"));
    test::LogCapture log;
    auto host = makeHost(queue_, clock_);
    auto source = browser(server_.url("/login"), host, queue_, clock_);
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(
        processUntil([&] { return test::centreRgb(source->latestPixelBuffer()) == 0xff0000; }));
    evaluate(*source, QStringLiteral("location.href = '%1'").arg(server_.url("/green")));
    ASSERT_TRUE(stateHas(*source, "address", server_.url("/green")));
    EXPECT_EQ(source->urlString(), server_.url("/login").toStdString());

    source->stop();
    // Waits until the old page is gone, so that start() has to open a new one.
    ASSERT_TRUE(processUntil([&] { return !source->hasPage(); }));
    // /login was already requested once, so only requests after this count prove anything. The
    // newest one must then be /login; reopening the last browsed page would show /green there.
    const std::size_t before = server_.requests().size();
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(processUntil([&] {
        return server_.requests().size() > before && server_.latest("/login") &&
               server_.requests().back().path == "/login";
    })) << "the remembered page, not the last one browsed";
    // The first visit received the cookie in its answer, so this second request is the one that
    // can carry it back.
    EXPECT_EQ(server_.latest("/login")->cookie, "qm_login=kept");
    ASSERT_TRUE(
        processUntil([&] { return test::centreRgb(source->latestPixelBuffer()) == 0xff0000; }));
    EXPECT_EQ(host->generation(), 1u) << "the same page host all along";
    // The message after << is evaluated only when the check fails, and then the list has a first
    // line to show.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();

    // The profile keeps it for the next page host too.
    source.reset();
    // Source and test both hold the host, so both references are dropped before another host is
    // made on the same profile folder.
    host.reset();
    auto next = browser(server_.url("/account"), makeHost(queue_, clock_), queue_, clock_);
    ASSERT_TRUE(next->start());
    ASSERT_TRUE(processUntil([&] { return server_.latest("/account").has_value(); }));
    // No page visited through this second host sets a cookie, so the value can only have come from
    // the profile on disk.
    EXPECT_EQ(server_.latest("/account")->cookie, "qm_login=kept");
    next->stop();
}

// Follows a crash in order: the host's client disappears, the old frame stays, then newer frames
// arrive from a second process without the test calling start() again.
TEST_F(WebBrowserSourceTest, AKilledPageHostLeavesTheLastFrameThenANewHostReopensThePages) {
    test::LogCapture log;
    auto host = makeHost(queue_, clock_);
    auto source = browser(server_.url("/green"), host, queue_, clock_);
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(
        processUntil([&] { return test::centreRgb(source->latestPixelBuffer()) == 0x00ff00; }));
    // Read before the kill, because runningClient() becomes null afterwards. SIGKILL cannot be
    // caught, so the process has no chance to close down in order.
    const qint64 pid = host->runningClient()->processId();
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(processUntil([&] { return host->runningClient() == nullptr; }));
    EXPECT_EQ(test::centreRgb(source->latestPixelBuffer()), 0x00ff00) << "the last frame stays";
    const double before = source->lastFrameAt();
    // A later frame time proves that capture resumed. Colour alone could not, since the kept frame
    // is green too.
    ASSERT_TRUE(processUntil([&] { return source->lastFrameAt() > before; }, 30s));
    EXPECT_EQ(host->generation(), 2u);
    EXPECT_NE(host->runningClient()->processId(), pid);
    EXPECT_TRUE(
        processUntil([&] { return test::centreRgb(source->latestPixelBuffer()) == 0x00ff00; }));
    int crashLines = 0;
    // A result of 0 from find() means that the line begins with the prefix, and adding the
    // comparison counts such lines.
    for (const auto& line : log.lines()) crashLines += line.find("Web browser: ") == 0;
    EXPECT_EQ(crashLines, 1) << "one log line";
    source->stop();
}

TEST_F(WebBrowserSourceTest, ThePageShowsOnlyWebPagesAndNeverReachesLocalFilesOrDownloads) {
    // The body is a marker to search for on disk. no-store keeps the browser from writing it to
    // its cache, where it would look like a saved download.
    server_.route("/download", "quillmarrow-download-marker",
                  "Content-Disposition: attachment; filename=loot.bin\r\n"
                  "Cache-Control: no-store\r\n");
    // The page host takes its home from the studio: point it at a fresh folder to search after.
    test::TempDir home;
    const QByteArray previousHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    auto source = browser(server_.url("/red"), makeHost(queue_, clock_), queue_, clock_);
    std::vector<std::string> changes;
    source->setOnURLChange([&](const std::string& address) { changes.push_back(address); });
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(processUntil([&] { return evaluate(*source, "window.marker") == "#ff0000"; }));
    // Restored only once the page has answered: the page host is running by then and has already
    // taken its environment.
    qputenv("HOME", previousHome);

    // A real file, so a refusal cannot be confused with a missing one. If it were shown, the
    // marker would read 'file'.
    test::writeFile(home / "secret.html", "<script>window.marker = 'file';</script>");
    const std::string local = "file://" + (home / "secret.html").string();
    const std::string sourceView = "view-source:" + server_.url("/green").toStdString();
    // Tries each address in three ways: as typed text, as a direct load request to the page host,
    // and as a navigation by the page's own script.
    for (const std::string& address :
         {local, std::string("qm-overlay://x/page.html"), sourceView}) {
        SCOPED_TRACE(address);
        source->navigate(address);  // typed: not even remembered
        EXPECT_TRUE(changes.empty());
        // The page host refuses it by itself as well, whoever asks.
        source->browserHost().runningClient()->loadInView(*source->view(),
                                                          QString::fromStdString(address));
        evaluate(*source,
                 QStringLiteral("location.href = '%1'").arg(QString::fromStdString(address)));
        test::processEventsFor(1.0);
        // Marker and URL are both checked: the marker shows which document is running, the URL
        // what the view says it shows.
        EXPECT_EQ(evaluate(*source, "window.marker").toString(), "#ff0000");
        EXPECT_EQ(state(*source).value("url").toString(), server_.url("/red"));
    }

    evaluate(*source, QStringLiteral("location.href = '%1'").arg(server_.url("/download")));
    // The request must reach the server first, otherwise finding no file later would prove
    // nothing.
    ASSERT_TRUE(processUntil([&] { return server_.latest("/download").has_value(); }));
    // Tells a refused permission apart from other errors, so a machine that has no position to
    // give is not taken for a refusal.
    evaluate(*source,
             "navigator.geolocation.getCurrentPosition(() => window.where = 'granted',"
             " e => window.where = e.code === e.PERMISSION_DENIED ? 'denied' : 'failed')");
    ASSERT_TRUE(processUntil([&] { return evaluate(*source, "window.where").isString(); }));
    EXPECT_EQ(evaluate(*source, "window.where").toString(), "denied");
    test::processEventsFor(1.0);
    source->stop();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             home.path(), std::filesystem::directory_options::skip_permission_denied)) {
        // A saved copy would be only 27 bytes long, so larger files are skipped.
        if (!entry.is_regular_file() || entry.file_size() > 4096) continue;
        EXPECT_EQ(test::readFile(entry.path()).find("quillmarrow-download-marker"),
                  std::string::npos)
            << entry.path();
    }
}

// no-store makes going back and forward fetch the page again, so each step shows up in the
// server's count as well as in window.marker.
TEST_F(WebBrowserSourceTest, ReloadBackAndForwardAskTheServerAgain) {
    const QString fresh = QStringLiteral("Cache-Control: no-store\r\n");
    server_.route("/one", colourPage("#ff0000"), fresh);
    server_.route("/two", colourPage("#00ff00"), fresh);
    const auto count = [this](const char* path) {
        return std::count_if(server_.requests().begin(), server_.requests().end(),
                             [path](const auto& r) { return r.path == QLatin1String(path); });
    };
    auto source = browser(server_.url("/one"), makeHost(queue_, clock_), queue_, clock_);
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(processUntil([&] { return evaluate(*source, "window.marker") == "#ff0000"; }));
    source->navigate(server_.url("/two").toStdString());
    ASSERT_TRUE(processUntil([&] { return evaluate(*source, "window.marker") == "#00ff00"; }));
    // Counts are taken just before each action and compared with >, so earlier loads do not matter
    // and an extra request does no harm.
    const auto two = count("/two");
    source->reloadView();
    EXPECT_TRUE(processUntil([&] { return count("/two") > two; }));
    const auto one = count("/one");
    // The history is /one then /two, so going back must request /one, and going forward /two once
    // more.
    source->goBackInView();
    EXPECT_TRUE(processUntil([&] { return count("/one") > one; }));
    EXPECT_TRUE(processUntil([&] { return evaluate(*source, "window.marker") == "#ff0000"; }));
    const auto twoAgain = count("/two");
    source->goForwardInView();
    EXPECT_TRUE(processUntil([&] { return count("/two") > twoAgain; }));
    EXPECT_TRUE(processUntil([&] { return evaluate(*source, "window.marker") == "#00ff00"; }));
    source->stop();
}

}  // namespace
}  // namespace qm
