/*
 * Runs web overlay sources on small HTML pages and judges them by the pixels of the latest frame,
 * by values read back from the page and by captured log lines. The fixture's tests use a real
 * clock and queue, so results that arrive later are polled with processUntil. The snapshot and
 * memory tests use a manual clock and queue instead: their time moves only when the test advances
 * it, while the page host still answers in real time. The last two tests start no page and check
 * the script text and the page sizes.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <chrono>

#include "LockedManualMainQueue.h"
#include "LogCapture.h"
#include "PageHostTesting.h"
#include "TempDir.h"
#include "sources/OverlayConfigScript.h"
#include "sources/OverlayTemplates.h"
#include "sources/WebOverlaySource.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

using test::processUntil;

// An opaque red box covers x and y from 100 to 299 on a transparent page, so (200, 200) lies
// inside it and (10, 10) outside. window.calls counts how often values reached the page. Tests
// edit this text by searching for exact substrings, so changes to the block's id or the closing
// tags must be matched there.
const char kBoxPage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<script id="qm-params" type="application/json">
[{"key":"color","label":"Color","type":"color","default":"#ff0000"}]
</script>
<style>html,body{margin:0;height:100%;background:transparent}
#box{position:absolute;left:100px;top:100px;width:200px;height:200px;background:#ff0000}</style>
</head><body><div id="box"></div><script>
window.calls = 0;
window.applyQuillmarrowConfig = function(c) {
  window.calls++;
  if ('color' in c) document.getElementById('box').style.background = c.color;
};
</script></body></html>
)";

struct Bgra {
    int b, g, r, a;
};
// Before the first frame, or beyond the right or bottom edge, all four fields are -1, a value no
// real byte can have; an alpha of 0 therefore proves that a pixel was read. x and y must not be
// negative.
Bgra pixelAt(const WebOverlaySource& source, int x, int y) {
    const auto buffer = source.latestPixelBuffer();
    if (!buffer || x >= buffer->width() || y >= buffer->height()) return {-1, -1, -1, -1};
    const std::uint8_t* p = buffer->row(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

class WebOverlaySourceTest : public ::testing::Test {
  protected:
    void SetUp() override { test::pageHostApplication(); }

    std::unique_ptr<WebOverlaySource> overlay(const std::string& html,
                                              const std::string& file = "page.html") {
        test::writeFile(folder_ / file, html);
        return std::make_unique<WebOverlaySource>("overlay:test", "Test overlay", folder_ / file,
                                                  std::map<std::string, std::string>{}, queue_,
                                                  clock_);
    }
    // The script's result, read back through the page host.
    static QJsonValue evaluate(WebOverlaySource& source, const QString& script) {
        return test::evaluate(source.pageHost(), script);
    }
    // Samples the box's centre and ignores blue. Alpha must be 255, so a missing buffer (-1) or an
    // unpainted page (0) gives false and callers can poll from the start.
    static bool showsBox(const WebOverlaySource& source, int r, int g) {
        const Bgra inside = pixelAt(source, 200, 200);
        return inside.a == 255 && inside.r == r && inside.g == g;
    }

    test::TempDir folder_;
    SteadyHostClock clock_;
    QtMainQueue queue_;
};

TEST_F(WebOverlaySourceTest, FramesAreTransparentBgraAndAPushedValueChangesThePage) {
    auto source = overlay(kBoxPage);
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(processUntil([&] { return showsBox(*source, 255, 0); }));
    const Bgra outside = pixelAt(*source, 10, 10);
    EXPECT_EQ(outside.a, 0);
    const auto buffer = source->latestPixelBuffer();
    EXPECT_EQ(buffer->width(), 1920);
    EXPECT_EQ(buffer->height(), 1080);
    // After the load, which may end a moment after the first picture.
    EXPECT_TRUE(processUntil([&] { return evaluate(*source, "window.calls").toInt() >= 1; }));

    source->config()["color"] = "#00ff00";
    source->pushConfig();
    EXPECT_TRUE(processUntil([&] { return showsBox(*source, 0, 255); }));
    source->stop();
}

// Renaming the block's id leaves the page's function in place, so a call would still be counted: 0
// shows that neither the load nor the explicit push made one.
TEST_F(WebOverlaySourceTest, APageWithoutABlockNeverReceivesTheCall) {
    std::string page = kBoxPage;
    page.replace(page.find("id=\"qm-params\""), 14, "id=\"no-params\"");
    auto source = overlay(page);
    EXPECT_TRUE(source->schema().empty());
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(processUntil([&] { return showsBox(*source, 255, 0); }));
    source->pushConfig();
    EXPECT_EQ(evaluate(*source, "window.calls").toInt(), 0);
}

TEST_F(WebOverlaySourceTest, ReplayReloadsOnlyAPageWithoutItsReplayFunction) {
    struct Case {
        const char* name;
        std::string replay;
        bool reloads;
    };
    for (const Case& c :
         {Case{"with replay", "window.quillmarrowReplay = function() { window.replays = 1; };",
               false},
          Case{"without replay", "", true}}) {
        SCOPED_TRACE(c.name);
        std::string page = kBoxPage;
        // Searching for both closing tags together finds the last script rather than the JSON
        // block. The 9 characters replaced are the script's closing tag alone, so the new function
        // lands inside that script.
        page.replace(page.find("</script></body>"), 9, c.replay + "\n</script>");
        auto source = overlay(page);
        ASSERT_TRUE(source->start());
        ASSERT_TRUE(processUntil([&] { return showsBox(*source, 255, 0); }));
        ASSERT_TRUE(processUntil([&] { return evaluate(*source, "window.calls").toInt() == 1; }));
        evaluate(*source, "window.marker = 7");
        source->replay();
        if (c.reloads) {
            // reloaded: the marker is gone and the values arrive again
            EXPECT_TRUE(processUntil([&] {
                // One string carries both facts: undefined means a new page, and 1 means its count
                // began again and rose once. The old page would give 7:1, so the poll cannot end
                // on it.
                return evaluate(*source, "String(window.marker) + ':' + window.calls") ==
                       QJsonValue("undefined:1");
            }));
        } else {
            EXPECT_TRUE(processUntil([&] { return evaluate(*source, "window.replays") == 1; }));
            EXPECT_EQ(evaluate(*source, "window.marker").toInt(), 7);
        }
        source->stop();
    }
}

// A parked source still counts as running but has no page host; a stopped one is not running. In
// both states the last picture stays readable.
TEST_F(WebOverlaySourceTest, ParkingWakingAndStoppingKeepTheLastFrame) {
    auto source = overlay(kBoxPage);
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(processUntil([&] { return showsBox(*source, 255, 0); }));

    source->teardown();  // parked
    EXPECT_TRUE(source->isRunning());
    EXPECT_FALSE(source->pageHost());
    const double parkedAt = source->lastFrameAt();
    // This predicate cannot succeed: the call just runs the event loop for 300 ms, so that a late
    // frame could arrive and move lastFrameAt().
    processUntil([] { return false; }, 300ms);
    EXPECT_EQ(source->lastFrameAt(), parkedAt);
    EXPECT_TRUE(showsBox(*source, 255, 0));

    source->wakeForTransition();  // woken through loadPage
    // The kept frame already shows a red box, so only a newer frame time proves that the woken
    // page painted this one.
    ASSERT_TRUE(processUntil(
        [&] { return source->lastFrameAt() > parkedAt && showsBox(*source, 255, 0); }));

    source->stop();
    ASSERT_TRUE(processUntil([&] { return !source->pageHost(); }));
    EXPECT_FALSE(source->isRunning());
    EXPECT_TRUE(showsBox(*source, 255, 0));
}

TEST_F(WebOverlaySourceTest, AKilledPageHostLeavesTheLastFrameThenANewHostTakesOver) {
    test::LogCapture log;
    auto source = overlay(kBoxPage);
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(processUntil([&] { return showsBox(*source, 255, 0); }));
    const qint64 first = source->pageHost()->processId();
    ::kill(pid_t(first), SIGKILL);
    ASSERT_TRUE(processUntil([&] { return !log.lines().empty(); }));
    EXPECT_NE(log.lines()[0].find("Test overlay"), std::string::npos) << log.lines()[0];
    EXPECT_TRUE(showsBox(*source, 255, 0));
    // Taken once the loss has been logged. The wait below needs a later time and another process
    // id, because the kept frame alone satisfies showsBox.
    const double before = source->lastFrameAt();
    // The new host's first snapshots may show its page before it has painted.
    ASSERT_TRUE(processUntil([&] {
        return source->pageHost() && source->pageHost()->processId() != first &&
               source->lastFrameAt() > before && showsBox(*source, 255, 0);
    }));
    source->stop();
}

// The 3 MiB value is delivered and the 5 MiB one is refused as a whole. The length and call count
// recorded in the page show which of them reached it.
TEST_F(WebOverlaySourceTest, ValuesTooLargeForThePageAreLoggedAndTheEarlierOnesStay) {
    auto source = overlay(kBoxPage);
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(processUntil([&] { return showsBox(*source, 255, 0); }));
    source->config()["color"] = "#00ff00";
    source->pushConfig();
    ASSERT_TRUE(processUntil([&] { return showsBox(*source, 0, 255); }));
    const int calls = evaluate(*source, "window.calls").toInt();
    test::LogCapture log;
    const auto valueLength = [&] { return evaluate(*source, "window.lastLength || 0").toInt(); };
    // The wrapper records the length, then runs the original function, which goes on counting
    // calls. The closing true is the script's result and lets the assertion confirm that it ran to
    // its end.
    ASSERT_TRUE(evaluate(*source,
                         "var apply = window.applyQuillmarrowConfig;"
                         "window.applyQuillmarrowConfig = function(c) {"
                         "  window.lastLength = c.color.length; apply(c); }; true")
                    .toBool());

    // 3 << 20 is 3,145,728 characters. Such a string is no valid colour, so the box cannot show
    // its arrival and the length is watched instead.
    source->config()["color"] = std::string(3 << 20, 'a');  // large, but taken
    source->pushConfig();
    ASSERT_TRUE(processUntil([&] { return valueLength() == 3 << 20; }));
    EXPECT_TRUE(log.lines().empty());

    source->config()["color"] = std::string(5 << 20, 'b');
    source->pushConfig();
    // Nothing is polled between the push and this check, so the message must be logged before
    // pushConfig() returns. Comparing the whole list also rules out a second line.
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "Web overlay \"Test overlay\": its parameter values (5.0 MiB) are "
                               "larger than a page takes at once (4 MiB); the page keeps its "
                               "earlier values."});
    processUntil([] { return false; }, 300ms);
    EXPECT_EQ(valueLength(), 3 << 20);
    EXPECT_EQ(evaluate(*source, "window.calls").toInt(), calls + 1);
    EXPECT_TRUE(source->pageHost() && source->pageHost()->isRunning()) << "the host stays";
    source->stop();
}

TEST_F(WebOverlaySourceTest, TheCountdownStarterShowsItsTitleAndTime) {
    auto source = overlay(OverlayTemplates::countdown(5, "Starting Soon"), "countdown.html");
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(processUntil([&] { return source->latestFrame().has_value(); }));
    QString shown;
    ASSERT_TRUE(processUntil([&] {
        shown = evaluate(*source,
                         "document.getElementById('title').textContent + '|' + "
                         "document.getElementById('time').textContent")
                    .toString();
        return shown.startsWith("Starting Soon|0");
    }));
    const QString time = shown.section('|', 1);
    // Five minutes read 05:00 at first; the two lower values allow for seconds that pass before
    // the text is read.
    EXPECT_TRUE(time == "05:00" || time == "04:59" || time == "04:58") << time.toStdString();
    source->stop();
}

TEST(WebOverlaySnapshotClockTest, OneSnapshotAtATimeEveryFifteenthLiveAndHalfSecondIdle) {
    test::pageHostApplication();
    test::TempDir folder;
    test::writeFile(folder / "page.html", kBoxPage);
    ManualHostClock clock;
    test::LockedManualMainQueue queue(clock);
    WebOverlaySource source("overlay:test", "Test overlay", folder / "page.html", {}, queue, clock);
    ASSERT_TRUE(source.start());
    queue.runDue();  // loads the page; the first tick asks for a snapshot at once
    ASSERT_TRUE(source.pageHost());
    EXPECT_EQ(source.pageHost()->snapshotsAsked(), 1u);
    EXPECT_TRUE(source.isSnapshotting());
    // while it is in flight, ticks ask for nothing
    for (int i = 0; i < 5; ++i) queue.advance(1.0 / 15);
    EXPECT_EQ(source.pageHost()->snapshotsAsked(), 1u);
    // the frame is converted; its end is posted to the main queue
    ASSERT_TRUE(processUntil([&] {
        // The manual clock stands still during this poll, so runDue() runs the posted end of the
        // snapshot without reaching the next tick.
        queue.runDue();
        return !source.isSnapshotting();
    }));
    EXPECT_TRUE(source.latestFrame());

    const auto asked = [&] { return source.pageHost()->snapshotsAsked(); };
    // Waits until no snapshot is in flight. Without this a tick would find one still pending and
    // ask for nothing, and the counts below would fall short.
    const auto settle = [&] {
        processUntil([&] {
            queue.runDue();
            return !source.isSnapshotting();
        });
    };
    struct Case {
        bool active;
        double interval;
    };
    for (const Case& c : {Case{true, 1.0 / 15}, Case{false, 0.5}}) {
        SCOPED_TRACE(c.active);
        source.setActive(c.active);
        source.restartTimer();  // ticks at once
        queue.runDue();
        settle();
        const auto before = asked();
        // The restart makes the interval count from now. At 90 % of it (0.06 s live, 0.45 s idle)
        // nothing may have been asked; the rest brings exactly one request.
        queue.advance(c.interval * 0.9);
        EXPECT_EQ(asked(), before);
        // The extra microsecond makes the tick due even if the two parts, rounded as doubles, add
        // up to slightly less than the interval.
        queue.advance(c.interval * 0.1 + 1e-6);
        EXPECT_EQ(asked(), before + 1);
        settle();
    }
    source.teardown();
}

// A page can take memory far faster than snapshots are taken while idle: its host's memory is
// checked every 250 ms at either snapshot rate.
TEST(WebOverlayMemoryCheckTest, APageHostPastItsCapIsEndedWithinAQuarterSecond) {
    test::pageHostApplication();
    test::TempDir folder;
    test::writeFile(folder / "page.html", kBoxPage);
    for (const bool active : {false, true}) {
        SCOPED_TRACE(active ? "live" : "idle");
        ManualHostClock clock;
        test::LockedManualMainQueue queue(clock);
        WebOverlaySource source("overlay:test", "Test overlay", folder / "page.html", {}, queue,
                                clock);
        source.setActive(active);
        ASSERT_TRUE(source.start());
        queue.runDue();
        ASSERT_TRUE(
            processUntil([&] { return source.pageHost() && source.pageHost()->isRunning(); }));
        // Longer than one check interval, so the host has been checked under its normal cap before
        // the cap is lowered.
        queue.advance(0.3);
        ASSERT_TRUE(source.pageHost()) << "under its cap the host stays";

        test::LogCapture log;
        const qint64 first = source.pageHost()->processId();
        source.setMemoryCap(1);  // every page host is past it from now on
        // A span as long as the check interval contains a check, wherever the rhythm stands now.
        queue.advance(0.25);
        // Live, a new host may already be starting at the next snapshot tick.
        EXPECT_TRUE(!source.pageHost() || source.pageHost()->processId() != first);
        ASSERT_FALSE(log.lines().empty());
        EXPECT_NE(log.lines()[0].find("Test overlay\": the page passed its memory limit"),
                  std::string::npos)
            << log.lines()[0];
        source.teardown();
    }
}

TEST(OverlayConfigScriptTest, ValuesAreWrittenAsTheirTypesSay) {
    const std::string prefix = "window.applyQuillmarrowConfig && window.applyQuillmarrowConfig(";
    struct Case {
        const char* name;
        std::string type;
        std::string value;
        std::string sent;
    };
    // Numbers are written as floating-point text: 5 becomes 5.0 and 0x10 becomes 16.0. Text that
    // is not wholly a finite number, even by one space, becomes 0.0. An unknown type is written
    // like text. The control character case joins two strings because \x01b in a single literal
    // would be read as the one character 0x1b.
    const Case cases[] = {
        {"integral number", "number", "5", "5.0"},
        {"exponent", "number", "2.5e1", "25.0"},
        {"fraction", "number", "-0.25", "-0.25"},
        {"large", "number", "1e16", "1e+16"},
        {"small", "number", "0.00001", "1e-05"},
        {"hexadecimal", "number", "0x10", "16.0"},
        {"not a number", "number", "abc", "0.0"},
        {"leading space", "number", " 5", "0.0"},
        {"trailing space", "number", "5 ", "0.0"},
        {"infinite", "number", "inf", "0.0"},
        {"nan", "number", "nan", "0.0"},
        {"overflow", "number", "1e999", "0.0"},
        {"TRUE", "bool", "TRUE", "true"},
        {"True", "bool", "True", "true"},
        {"one", "bool", "1", "true"},
        {"yes", "bool", "yes", "false"},
        {"zero", "bool", "0", "false"},
        {"quote and backslash", "text", R"(say "hi" \o/)", R"("say \"hi\" \\o/")"},
        {"line break", "text", "one\ntwo\r\tthree", R"("one\ntwo\r\tthree")"},
        {"control character", "color", std::string("a\x01") + "b", R"("a\u0001b")"},
        {"unknown type", "font", "</script>", R"("</script>")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<OverlayParam> schema = {{"k", "K", c.type, "x"}};
        EXPECT_EQ(overlayConfigScript(schema, {{"k", c.value}}),
                  prefix + "{\"k\":" + c.sent + "});");
    }

    // The one value given has a key the schema lacks, so it is dropped and both parameters use
    // their defaults, in schema order. Defaults are converted like values: minutes goes from 5 to
    // 5.0.
    const std::vector<OverlayParam> countdown = {{"minutes", "Minutes", "number", "5"},
                                                 {"title", "Title", "text", "Starting Soon"}};
    EXPECT_EQ(overlayConfigScript(countdown, {{"unknown", "x"}}),
              prefix + R"({"minutes":5.0,"title":"Starting Soon"});)");
    // keys are escaped like values
    EXPECT_EQ(overlayConfigScript({{"a\"b", "", "text", "v"}}, {}), prefix + R"({"a\"b":"v"});)");
}

TEST(WebOverlayResizeTest, PageSizesAreRoundedAtLeast64AndChangeOnlyBeyondAPoint) {
    test::pageHostApplication();
    ManualHostClock clock;
    ManualMainQueue queue(clock);
    struct Case {
        double width, height;
        QSizeF result;
    };
    // Each case gets a new source, which starts at 1920 × 1080. 1280.5 rounds up to 1281 and 10 is
    // raised to 64. 1921 × 1081 is one point away each way and is ignored; 1922 is two away and is
    // taken.
    const Case cases[] = {
        {10, 10, {64, 64}},           {1920.4, 1080.4, {1920, 1080}}, {1921, 1081, {1920, 1080}},
        {1280.5, 720.5, {1281, 721}}, {1922, 1080, {1922, 1080}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        WebOverlaySource source("overlay:x", "x", "/nonexistent/page.html", {}, queue, clock);
        source.resizePage(c.width, c.height);
        EXPECT_EQ(source.pageSize(), c.result);
    }
}

}  // namespace
}  // namespace qm
