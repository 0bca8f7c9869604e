// The browser section against the real shared browser page host, on the real clock and Qt main
// queue, with pages from a loopback HTTP server the test starts.
#include <gtest/gtest.h>

#include <QJsonValue>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "ChildProcess.h"
#include "KitApplication.h"
#include "LoopbackHttpServer.h"
#include "PageHostTesting.h"
#include "PixelProbe.h"
#include "QtEvents.h"
#include "TempDir.h"
#include "XvfbServer.h"
#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "sources/BrowserPageHost.h"
#include "sources/WebBrowserSource.h"
#include "ui/inspector/BrowserControls.h"

namespace qm {
namespace {

using test::processUntil;

// arg() replaces both uses of %1, so one colour sets the background, which shows up in captured
// frames, and window.marker, which scripts can read. The data link leads to a page that sets the
// marker to 'data', so following it would show.
QString colourPage(const char* colour) {
    return QStringLiteral(
               "<!DOCTYPE html><html><body style=\"margin:0;background:%1\">"
               "<a id=\"file\" href=\"file:///etc/hosts\">file</a>"
               "<a id=\"data\" "
               "href=\"data:text/html,<script>window.marker='data'</script>\">data</a>"
               "<script>window.marker = '%1';</script></body></html>")
        .arg(QString::fromLatin1(colour));
}

// Turns the asynchronous script call into a blocking one. A missing client, a missing view or a
// missing answer all give Undefined, which equals no marker, so a caller can simply poll until the
// page is ready.
QJsonValue evaluate(const WebBrowserSource& source, const QString& script) {
    PageHostClient* client = source.browserHost().runningClient();
    if (!client || !source.view()) return QJsonValue(QJsonValue::Undefined);
    const int view = *source.view();
    return test::awaitAnswer<QJsonValue>(
               [&](auto done) { client->runJavaScriptInView(view, script, done); })
        .value_or(QJsonValue(QJsonValue::Undefined));
}

template <class Button>
Button* button(QWidget& panel, const QString& name) {
    // Matches the visible text or the accessible name, so buttons that show no text can be found
    // too.
    for (auto* candidate : panel.findChildren<Button*>())
        if (candidate->text() == name || candidate->accessibleName() == name) return candidate;
    return nullptr;
}

class BrowserPageTest : public ::testing::Test {
  protected:
    // One X server serves the whole suite. DISPLAY changes after the test's own application is
    // created and before a test starts a page host, so the host picks up the new desktop. If Xvfb
    // is not installed, xvfb_ stays null and SetUp skips each test.
    static void SetUpTestSuite() {
        test::kitApplication();
        if (!test::isInstalled("Xvfb")) return;
        // The page host shows the source's own window on a desktop of the test's.
        xvfb_ = new test::XvfbServer();
        if (xvfb_->isRunning()) qputenv("DISPLAY", QByteArray::fromStdString(xvfb_->display()));
    }
    static void TearDownTestSuite() {
        delete xvfb_;
        xvfb_ = nullptr;
    }
    void SetUp() override {
        if (!xvfb_) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(xvfb_->isRunning()) << "Xvfb did not start";
        // With no-store the browser may not answer Reload, Back or Forward from its HTTP cache, so
        // these show up as new requests that the test can count.
        const QString fresh = QStringLiteral("Cache-Control: no-store\r\n");
        server_.route("/red", colourPage("#ff0000"), fresh);
        server_.route("/green", colourPage("#00ff00"), fresh);
    }
    // Counts exact path matches, so other requests the browser makes do not disturb the numbers.
    long requestsFor(const char* path) const {
        return std::count_if(server_.requests().begin(), server_.requests().end(),
                             [path](const auto& r) { return r.path == QLatin1String(path); });
    }

    static inline test::XvfbServer* xvfb_ = nullptr;
    test::TempDir profile_;
    test::LoopbackHttpServer server_;
    SteadyHostClock clock_;
    QtMainQueue queue_;
};

TEST_F(BrowserPageTest, GoShowsThePageTheButtonsAskTheServerAndLocalLinksAreNotFollowed) {
    auto host = std::make_shared<BrowserPageHost>(profile_.path() / "Browser", queue_, clock_);
    auto source = std::make_shared<WebBrowserSource>(
        "browser:panel", "Page", server_.url("/red").toStdString(), host, queue_, clock_);
    std::vector<std::string> saved;
    source->setOnURLChange([&](const std::string& address) { saved.push_back(address); });
    ASSERT_TRUE(source->start());
    // Waiting for red first proves that the green seen later comes from the Go button.
    ASSERT_TRUE(
        processUntil([&] { return test::centreRgb(source->latestPixelBuffer()) == 0xff0000; }));

    BrowserControls panel(source);
    panel.show();
    panel.addressField()->setText(server_.url("/green"));
    button<QPushButton>(panel, QStringLiteral("Go"))->click();
    EXPECT_TRUE(processUntil([&] {
        return test::centreRgb(source->latestPixelBuffer()) == 0x00ff00;
    })) << "the page's colour reaches the source's frame";
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back(), server_.url("/green").toStdString());

    // The count is taken before the click and must then grow; an absolute number would depend on
    // how often the page was loaded earlier.
    const auto green = requestsFor("/green");
    button<QToolButton>(panel, QStringLiteral("Reload"))->click();
    EXPECT_TRUE(processUntil([&] { return requestsFor("/green") > green; }));
    const auto red = requestsFor("/red");
    button<QToolButton>(panel, QStringLiteral("Back"))->click();
    EXPECT_TRUE(processUntil([&] { return requestsFor("/red") > red; }));
    EXPECT_TRUE(
        processUntil([&] { return test::centreRgb(source->latestPixelBuffer()) == 0xff0000; }));
    const auto greenAgain = requestsFor("/green");
    button<QToolButton>(panel, QStringLiteral("Forward"))->click();
    EXPECT_TRUE(processUntil([&] { return requestsFor("/green") > greenAgain; }));
    // A request at the server does not mean the page has run. Its marker does, and the link clicks
    // below need the finished document.
    ASSERT_TRUE(processUntil([&] { return evaluate(*source, "window.marker") == "#00ff00"; }));

    for (const char* link : {"file", "data"}) {
        SCOPED_TRACE(link);
        evaluate(*source,
                 QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(link)));
        // There is no event to wait for when a link is refused, so the page gets a second in which
        // it could have navigated. The local file would leave no marker and the data page would
        // leave 'data'; both differ from the green one.
        test::processEventsFor(1.0);
        EXPECT_EQ(evaluate(*source, "window.marker").toString(), "#00ff00");
    }
    source->stop();
}

}  // namespace
}  // namespace qm
