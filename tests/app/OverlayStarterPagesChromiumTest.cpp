#include <gtest/gtest.h>

#include <cmath>

#include "HeadlessChromium.h"
#include "QtEvents.h"
#include "TempDir.h"
#include "app/OverlayStarters.h"

namespace qm {
namespace {

using nlohmann::json;

// Every starter's page in a real browser: it loads without a script error, and its configuration
// function takes a value for each of its parameters and shows it.
TEST(OverlayStarterPages, LoadWithoutScriptErrorsAndShowWhatTheConfigurationSets) {
    test::ensureCoreApplication();
    if (!test::HeadlessChromium::isInstalled()) GTEST_SKIP() << "chromium is not installed";
    test::HeadlessChromium browser;
    ASSERT_TRUE(browser.isRunning()) << "chromium did not start";
    test::TempDir folder;
    // Caught from the first script on, before any of the page's own.
    const std::string catcher =
        "<script>window.__errors = []; window.addEventListener('error', "
        "e => window.__errors.push(String(e.message)));</script>\n";
    // Every parameter gets a value unlike its default; what the page shows must change (a text on a
    // canvas changes its picture).
    const std::string probe = R"js((() => {
        const params = JSON.parse(document.getElementById('qm-params').textContent);
        const shown = () => document.body.innerText + '|' + document.documentElement.outerHTML;
        const pictures = () => [...document.querySelectorAll('canvas')].map(c => c.toDataURL()).join();
        const before = shown();
        const drawn = pictures();
        const config = {};
        for (const p of params)
            config[p.key] = p.type === 'number' ? '3' : p.type === 'color' || p.key === 'color'
                ? '#00ff00' : p.type === 'bool' ? '0' : 'QM probe';
        window.applyQuillmarrowConfig(config);
        const after = shown();
        const texts = params.filter(p => p.type === 'text' && p.key !== 'color');
        return JSON.stringify({changed: before !== after || drawn !== pictures(), texts: texts.length,
            shownText: document.body.innerText.includes('QM probe') || drawn !== pictures(),
            errors: window.__errors});
    })())js";
    for (const auto& info : overlayStarters()) {
        SCOPED_TRACE(info.storedName);
        auto html = overlayStarterPage(info.starter);
        const std::string head = "<meta charset=\"utf-8\">\n";
        const auto at = html.find(head);
        ASSERT_NE(at, std::string::npos);
        html.insert(at + head.size(), catcher);
        const auto file = folder / (std::string(info.storedName) + ".html");
        test::writeFile(file, html);
        const auto page = browser.openPage("file://" + file.string());
        ASSERT_FALSE(page.empty());
        ASSERT_EQ(browser.waitFor(page, "document.readyState", "complete"), "complete");
        // Past the spin wheel's first spin and the countdown's first tick.
        ASSERT_EQ(browser.waitFor(page, "performance.now() > 1500", true), true);
        const auto result = browser.evaluate(page, probe);
        ASSERT_TRUE(result && result->is_string());
        const auto outcome = json::parse(result->get<std::string>());
        EXPECT_EQ(outcome["errors"], json::array()) << outcome.dump();
        EXPECT_TRUE(outcome["changed"].get<bool>());
        if (outcome["texts"].get<int>() > 0) {
            EXPECT_TRUE(outcome["shownText"].get<bool>());
        }
        const auto later = browser.evaluate(page, "JSON.stringify(window.__errors)");
        ASSERT_TRUE(later);
        EXPECT_EQ(*later, "[]");
    }
}

// The spin wheel's page in a real browser, its clock (`performance.now`) held by the test so that
// a spin's length is read exactly: not finished a millisecond before its end, finished at it.
class SpinWheelPage : public testing::Test {
  protected:
    void SetUp() override {
        test::ensureCoreApplication();
        if (!test::HeadlessChromium::isInstalled()) GTEST_SKIP() << "chromium is not installed";
        test::writeFile(folder / "wheel.html", overlayStarterPage(OverlayStarter::spinWheel));
        browser = std::make_unique<test::HeadlessChromium>();
        ASSERT_TRUE(browser->isRunning()) << "chromium did not start";
        page = browser->openPage("file://" + (folder / "wheel.html").string());
        ASSERT_FALSE(page.empty());
        ASSERT_EQ(browser->waitFor(page, "document.readyState", "complete"), "complete");
        // The page's own first spin starts 0.6 s after loading; the test's clock comes after it.
        ASSERT_EQ(browser->waitFor(page, "timer !== null", true), true);
        ASSERT_TRUE(evaluate("window.__now = 0; performance.now = () => window.__now; true"));
    }

    std::optional<json> evaluate(const std::string& expression) {
        return browser->evaluate(page, expression);
    }
    void setNow(double ms) { evaluate("window.__now = " + std::to_string(ms) + "; true"); }
    bool finished() {
        return browser->waitFor(page, "document.getElementById('result').style.opacity", "1",
                                0.5) == "1";
    }
    bool finishesAt(double ms) {
        setNow(ms);
        return browser->waitFor(page, "document.getElementById('result').style.opacity", "1") ==
               "1";
    }
    double angle() {
        const auto transform =
            evaluate("parseFloat(document.getElementById('wheel').style.transform.slice(7))");
        return transform && transform->is_number() ? transform->get<double>() : NAN;
    }

    test::TempDir folder;
    std::unique_ptr<test::HeadlessChromium> browser;
    std::string page;
};

TEST_F(SpinWheelPage, TheSpinTimeSetsTheLengthAndTheTurnsAndTheWinnerStopsUnderThePointer) {
    struct Case {
        const char* duration;
        double seconds;
        int turns;
    };
    const Case cases[] = {{"1", 2, 3}, {"0", 5, 6}, {"10", 10, 12}, {"soon", 5, 6}};
    double now = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        ASSERT_TRUE(
            evaluate(std::string("applyQuillmarrowConfig({options: 'A,,B, ,C', duration: '") +
                     c.duration + "'}); quillmarrowReplay(); true"));
        setNow(now + c.seconds * 1000 - 1);
        EXPECT_FALSE(finished());
        ASSERT_TRUE(finishesAt(now + c.seconds * 1000));
        const double target = angle();
        EXPECT_EQ(static_cast<int>(std::floor(target / 360)), c.turns);
        // Empty options are dropped: three segments, the winner's middle under the pointer.
        const double winner = (360 - std::fmod(target, 360)) / 360 * 3 - 0.5;
        EXPECT_NEAR(winner, std::round(winner), 1e-6);
        const char* names[] = {"A", "B", "C"};
        const auto shown = evaluate("document.getElementById('result').textContent");
        ASSERT_TRUE(shown);
        EXPECT_EQ(*shown,
                  std::string("\xF0\x9F\x8E\x89 ") + names[static_cast<int>(std::round(winner))]);
        now += c.seconds * 1000;
    }
}

TEST_F(SpinWheelPage, ReplayingDuringASpinStartsANewSpinFromTheCurrentAngle) {
    ASSERT_TRUE(evaluate("applyQuillmarrowConfig({duration: '4'}); quillmarrowReplay(); true"));
    setNow(1000);
    ASSERT_TRUE(browser->waitFor(page,
                                 "parseFloat(document.getElementById('wheel').style.transform"
                                 ".slice(7)) > 0",
                                 true) == true);
    ASSERT_TRUE(evaluate("quillmarrowReplay(); true"));
    EXPECT_EQ(evaluate("document.getElementById('result').style.opacity"), "0");
    // The first spin would have ended at 4000; the new one runs its full 4 s from 1000.
    setNow(4500);
    EXPECT_FALSE(finished());
    EXPECT_TRUE(finishesAt(5000));
    EXPECT_EQ(static_cast<int>(std::floor(angle() / 360)), 5);
}

}  // namespace
}  // namespace qm
