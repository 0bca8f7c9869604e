// The overlay section against the overlay's real page host, on the real clock and Qt main queue.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QToolButton>

#include "KitApplication.h"
#include "PageHostTesting.h"
#include "TempDir.h"
#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "scene/SourcesStore.h"
#include "sources/WebOverlaySource.h"
#include "ui/inspector/OverlayControls.h"

namespace qm {
namespace {

using test::processUntil;

// Keeps the arguments of every call of the page's config function.
const char kRecordingPage[] = R"(<!DOCTYPE html><html><head>
<script id="qm-params" type="application/json">
[{"key":"title","label":"Title","type":"text","default":"a"}]
</script></head><body><script>
window.calls = [];
window.applyQuillmarrowConfig = function(c) { window.calls.push(JSON.stringify(c)); };
REPLAY
</script></body></html>)";

// Gives each test a page file on disk, a saved source for it and a live WebOverlaySource. Clock
// and queue are real, so tests wait with processUntil instead of advancing time by hand.
class OverlayPageTest : public ::testing::Test {
  protected:
    void SetUp() override { test::kitApplication(); }

    std::shared_ptr<WebOverlaySource> overlay(const std::string& replay) {
        std::string html = kRecordingPage;
        // The 6 is the length of the placeholder REPLAY. An empty replay string leaves a page that
        // defines no replay function.
        html.replace(html.find("REPLAY"), 6, replay);
        const auto page = data_.path() / "page.html";
        test::writeFile(page, html);
        SavedSource saved;
        // The saved entry has the same id as the source built below, which ties the panel's edits
        // to the entry the keystroke test reads back.
        saved.id = "overlay:page";
        saved.kind = SavedSource::Kind::overlay;
        saved.name = "Overlay";
        store_.upsert(saved);
        return std::make_shared<WebOverlaySource>(
            "overlay:page", "Overlay", page, std::map<std::string, std::string>{}, queue_, clock_);
    }
    static QJsonValue evaluate(WebOverlaySource& source, const char* script) {
        return test::evaluate(source.pageHost(), QString::fromLatin1(script));
    }
    // Finds the button by its visible text. If none matches, nothing is clicked and the caller's
    // wait for the effect fails.
    static void clickReplay(OverlayControls& panel) {
        for (auto* button : panel.findChildren<QToolButton*>())
            if (button->text() == QStringLiteral("Replay animation")) button->click();
    }

    test::ScopedDataDir data_;
    SteadyHostClock clock_;
    QtMainQueue queue_;
    SourcesStore store_;
};

TEST_F(OverlayPageTest, eachKeystrokeReachesThePageAndTheSavedSource) {
    auto source = overlay("");
    ASSERT_TRUE(source->start());
    // The first recorded call shows that the page has loaded and its script has run.
    ASSERT_TRUE(
        processUntil([&] { return evaluate(*source, "window.calls.length").toInt() >= 1; }));
    OverlayControls panel(source, store_);
    panel.show();
    auto* field = panel.findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setText(QString());
    for (const QString& typed :
         {QStringLiteral("L"), QStringLiteral("Li"), QStringLiteral("Liv")}) {
        SCOPED_TRACE(typed.toStdString());
        field->setText(typed);
        // setText does not send textEdited, which Qt keeps for user edits, so the test emits it by
        // hand.
        emit field->textEdited(typed);
        const QString expected = QStringLiteral("{\"title\":\"%1\"}").arg(typed);
        // Only the newest call is compared, so repeated calls do no harm, but each text must
        // arrive before the next is typed. For "Li" the page must have recorded {"title":"Li"}.
        EXPECT_TRUE(processUntil([&] {
            return evaluate(*source, "window.calls[window.calls.length - 1]").toString() ==
                   expected;
        }));
        EXPECT_EQ(store_.saved().back().overlayConfig->at("title"), typed.toStdString());
    }
    source->stop();
}

TEST_F(OverlayPageTest, replayReloadsOnlyAPageWithoutItsReplayFunction) {
    for (const bool withReplay : {true, false}) {
        SCOPED_TRACE(withReplay);
        auto source =
            overlay(withReplay ? "window.quillmarrowReplay = () => { window.replays = 1; };" : "");
        ASSERT_TRUE(source->start());
        ASSERT_TRUE(
            processUntil([&] { return evaluate(*source, "window.calls.length").toInt() >= 1; }));
        // The marker lives in the page's window object, so it survives a replay call and is lost
        // in a reload.
        evaluate(*source, "window.marker = 7");
        OverlayControls panel(source, store_);
        clickReplay(panel);
        if (withReplay) {
            EXPECT_TRUE(processUntil([&] { return evaluate(*source, "window.replays") == 1; }));
            EXPECT_EQ(evaluate(*source, "window.marker"), 7);
        } else {
            // String() turns the missing marker into the text "undefined", which can be compared
            // as an ordinary string value.
            EXPECT_TRUE(processUntil(
                [&] { return evaluate(*source, "String(window.marker)") == "undefined"; }));
        }
        source->stop();
    }
}

}  // namespace
}  // namespace qm
