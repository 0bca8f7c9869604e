/*
 * Drives the inspector panels of a web page source and a web overlay source, then checks what
 * reached the source and, for overlays, the store. Browser tests type an address into the panel
 * and record the source's URL callback. Overlay tests write a page whose embedded JSON declares
 * parameters, let the panel build controls from it, and read the values back from the source's
 * config and from the saved entry. The fixtures use a manual clock and queue, and the tests here
 * leave that clock where it starts. Two golden-image tests cover the look of the panels.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "GoldenImage.h"
#include "KitApplication.h"
#include "TempDir.h"
#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "scene/SourcesStore.h"
#include "sources/WebBrowserSource.h"
#include "sources/WebOverlaySource.h"
#include "ui/inspector/BrowserControls.h"
#include "ui/inspector/OverlayControls.h"
#include "ui/inspector/OverlayLoopControl.h"
#include "ui/inspector/SourcePanelRules.h"
#include "ui/kit/SegmentedPicker.h"

namespace qm {
namespace {

// The whole text must be an optional sign and digits, so "3x", " 3" and "1.5" give 0 and not 3 or
// 1. Out of range also gives 0: 2147483647 is the largest int, and -2147483649 is one below the
// smallest. The loop control shows 0 as Continuous, so an unreadable count loops without end.
TEST(OverlayRules, loopCountsReadSignAndDigitsThatFitAnInt) {
    const std::pair<const char*, int> cases[] = {{"3", 3},
                                                 {"+4", 4},
                                                 {"-2", -2},
                                                 {"0", 0},
                                                 {"", 0},
                                                 {"x", 0},
                                                 {"3x", 0},
                                                 {" 3", 0},
                                                 {"1.5", 0},
                                                 {"2147483647", 2147483647},
                                                 {"99999999999999999999", 0},
                                                 {"-2147483649", 0}};
    for (const auto& [text, count] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(loopCountOf(QString::fromLatin1(text)), count);
    }
    // The word is matched in whatever case but as a whole, so "truex" is off. A number other than
    // 1 is off too: "2" does not count as true.
    for (const char* on : {"1", "true", "TRUE", "True"}) EXPECT_TRUE(overlayFlagOn(on)) << on;
    for (const char* off : {"0", "", "yes", "2", "truex"}) EXPECT_FALSE(overlayFlagOn(off)) << off;
}

// Members are built in the order they are declared: the queue takes the clock, and the host takes
// the directory, the queue and the clock. Moving one up would pass an unbuilt member to a
// constructor.
class BrowserControlsTest : public ::testing::Test {
  protected:
    void SetUp() override { test::kitApplication(); }
    std::shared_ptr<WebBrowserSource> source(const std::string& address) {
        auto browser = std::make_shared<WebBrowserSource>("browser:test", "Page", address, host_,
                                                          queue_, clock_);
        // The callback writes to the fixture, so a source must not report a change after the
        // fixture is gone. Tests keep their sources in locals, which end first.
        browser->setOnURLChange([this](const std::string& url) { changes_.push_back(url); });
        return browser;
    }
    // Sets the text in one go, so blanks and empty text arrive just as the case gives them, then
    // submits with Return.
    static void type(BrowserControls& panel, const QString& text) {
        panel.addressField()->setText(text);
        QTest::keyClick(panel.addressField(), Qt::Key_Return);
    }

    test::TempDir profile_;
    ManualHostClock clock_;
    ManualMainQueue queue_{clock_};
    std::shared_ptr<BrowserPageHost> host_ =
        std::make_shared<BrowserPageHost>(profile_.path() / "Browser", queue_, clock_);
    std::vector<std::string> changes_;
};

TEST_F(BrowserControlsTest, typedAddressesLoadOnlyWebPages) {
    struct Case {
        const char* typed;
        const char* loaded;  // null: nothing happens
    };
    const Case cases[] = {
        {"example.test", "https://example.test"},
        {"  https://a.test/x  ", "https://a.test/x"},
        {"http://a.test", "http://a.test"},
        {"HTTPS://A.test", "https://a.test"},
        {"", nullptr},
        {"   ", nullptr},
        {"file:///etc/hosts", nullptr},
        {"data:text/html,x", nullptr},
        {"javascript:alert(1)", nullptr},
        {"chrome://settings", nullptr},
        {"ftp://a.test", nullptr},
        {"qm-overlay://x/page.html", nullptr},
        {"view-source:https://a.test", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The list belongs to the fixture and is shared by the cases; without this the count of 1
        // below would hold for the first loaded case alone.
        changes_.clear();
        auto browser = source("https://start.test/");
        BrowserControls panel(browser);
        panel.show();
        type(panel, QString::fromLatin1(c.typed));
        if (c.loaded) {
            ASSERT_EQ(changes_.size(), 1u);
            EXPECT_EQ(QUrl(QString::fromStdString(changes_[0])), QUrl(c.loaded));
            EXPECT_EQ(browser->urlString(), changes_[0]);
        } else {
            EXPECT_TRUE(changes_.empty());
            EXPECT_EQ(browser->urlString(), "https://start.test/");
        }
        // The field keeps what was typed, loaded or refused: it is neither trimmed nor replaced by
        // the full address.
        EXPECT_EQ(panel.addressField()->text(), QString::fromLatin1(c.typed));
    }
}

TEST_F(BrowserControlsTest, goButtonNavigatesAndAReopenedPanelShowsTheCurrentAddress) {
    auto browser = source("https://start.test/");
    {
        BrowserControls panel(browser);
        // The address is filled in when the panel is shown, not when it is built.
        EXPECT_TRUE(panel.addressField()->text().isEmpty());
        panel.show();
        EXPECT_EQ(panel.addressField()->text(), QStringLiteral("https://start.test/"));
        panel.addressField()->setText(QStringLiteral("b.test"));
        // The button is found by its caption. If that changes, nothing is clicked and the URL
        // check below fails.
        for (auto* button : panel.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Go")) button->click();
        EXPECT_EQ(browser->urlString(), "https://b.test");
        // Without a page the other buttons do nothing.
        for (auto* button : panel.findChildren<QAbstractButton*>())
            if (button->text() != QStringLiteral("Go")) button->click();
    }
    BrowserControls again(browser);
    again.show();
    EXPECT_EQ(again.addressField()->text(), QStringLiteral("https://b.test"));
    // Go made the one change. The other buttons and the reopening added none.
    EXPECT_EQ(changes_.size(), 1u);
}

// The data directory is declared first, so it is there before the store is built and is removed
// after the store is gone.
class OverlayControlsTest : public ::testing::Test {
  protected:
    void SetUp() override { test::kitApplication(); }

    // Makes an overlay whose page declares the given parameters. The page is written before the
    // source that gets its path, and a later call writes the same path again, so a loop over cases
    // can call this each time.
    std::shared_ptr<WebOverlaySource> overlay(const std::string& params) {
        const auto page = data_.path() / "page.html";
        test::writeFile(page, "<html><script id=\"qm-params\" type=\"application/json\">" + params +
                                  "</script></html>");
        // The store entry has the same id as the source returned below. It starts without values
        // set here, and saved() looks it up by that id to see what the panel stored.
        SavedSource saved;
        saved.id = "overlay:test";
        saved.kind = SavedSource::Kind::overlay;
        saved.name = "Overlay";
        store_.upsert(saved);
        return std::make_shared<WebOverlaySource>(
            "overlay:test", "Overlay", page, std::map<std::string, std::string>{}, queue_, clock_);
    }
    std::string saved(const std::string& key) const {
        for (const auto& source : store_.saved())
            if (source.id == "overlay:test" && source.overlayConfig)
                if (auto it = source.overlayConfig->find(key); it != source.overlayConfig->end())
                    return it->second;
        return "<none>";
    }

    test::ScopedDataDir data_;
    ManualHostClock clock_;
    ManualMainQueue queue_{clock_};
    SourcesStore store_;
};

// A number parameter with the key loopCount gets the loop control in place of a text field.
const char kLoopOnly[] = R"([{"key":"loopCount","label":"Loop","type":"number","default":"1"}])";

TEST_F(OverlayControlsTest, loopControlFollowsTheStoredCount) {
    struct Case {
        const char* stored;  // null: the key is missing from the values
        int shown;           // the segment: 0 Once, 1 Repeat, 2 Continuous
        bool stepper;
    };
    // A missing key shows Once, as "1" does, but an empty or unreadable value counts as 0 and
    // shows Continuous. Other counts show Repeat with the stepper, negative ones included: "-3" is
    // Repeat. The twenty-digit number does not fit an int, so it too is 0.
    const Case cases[] = {
        {nullptr, 0, false}, {"1", 0, false}, {"0", 2, false}, {"", 2, false},
        {"x", 2, false},     {"7", 1, true},  {"-3", 1, true}, {"99999999999999999999", 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        auto source = overlay(kLoopOnly);
        if (c.stored)
            source->config()["loopCount"] = c.stored;
        else
            source->config().erase("loopCount");
        OverlayControls panel(source, store_);
        panel.show();
        auto* loop = panel.findChild<OverlayLoopControl*>();
        ASSERT_NE(loop, nullptr);
        EXPECT_EQ(loop->picker()->current(), c.shown);
        // isVisibleTo asks whether the stepper would be seen if the panel were, so the result
        // depends on hiding inside the panel and not on the window.
        EXPECT_EQ(loop->stepper()->isVisibleTo(&panel), c.stepper);
        // No parameter field: the only text field is the stepper's own.
        for (auto* field : panel.findChildren<QLineEdit*>())
            EXPECT_EQ(field->parentWidget(), loop->stepper());
    }
}

// The control remembers the last repeat count while the panel lives. Repeat starts at 3, two steps
// make it 5, Once stores "1", and Repeat brings back "5". Continuous then stores "0", which leaves
// no trace of the 5 for a later panel.
TEST_F(OverlayControlsTest, repeatReturnsToTheSteppedCountUntilAFreshPanel) {
    auto source = overlay(kLoopOnly);
    {
        OverlayControls panel(source, store_);
        panel.show();
        auto* loop = panel.findChild<OverlayLoopControl*>();
        // Emitting the picker's signal runs the control's handler without a mouse click.
        emit loop->picker()->chosen(1);
        EXPECT_EQ(source->config()["loopCount"], "3");
        EXPECT_EQ(saved("loopCount"), "3");
        EXPECT_TRUE(loop->stepper()->isVisibleTo(&panel));
        EXPECT_EQ(loop->stepper()->text(), QStringLiteral("Play 3×"));
        loop->stepper()->stepUp();
        loop->stepper()->stepUp();
        EXPECT_EQ(source->config()["loopCount"], "5");
        emit loop->picker()->chosen(0);
        EXPECT_EQ(source->config()["loopCount"], "1");
        EXPECT_FALSE(loop->stepper()->isVisibleTo(&panel));
        emit loop->picker()->chosen(1);
        EXPECT_EQ(source->config()["loopCount"], "5");
        emit loop->picker()->chosen(2);
        EXPECT_EQ(saved("loopCount"), "0");
    }
    // The source now holds "0", so this panel has no count to return to and Repeat begins at 3
    // again. It works without being shown.
    OverlayControls fresh(source, store_);
    emit fresh.findChild<OverlayLoopControl*>()->picker()->chosen(1);
    EXPECT_EQ(source->config()["loopCount"], "3");
}

TEST_F(OverlayControlsTest, flagsAndFieldsStoreWhatIsSetAndShowLabelsAsText) {
    auto source = overlay(R"([{"key":"show","label":"Show","type":"bool","default":"TRUE"},)"
                          R"({"key":"n","label":"Count","type":"number","default":"2"},)"
                          R"({"key":"t","label":"<b>x</b>","type":"text","default":"hi"}])");
    OverlayControls panel(source, store_);
    panel.show();
    auto* flag = panel.findChild<QCheckBox*>();
    ASSERT_NE(flag, nullptr);
    // The default "TRUE" reads as on. The click then stores "0", so flags are written as digits
    // whatever spelling they were read from.
    EXPECT_TRUE(flag->isChecked());
    flag->click();
    EXPECT_EQ(source->config()["show"], "0");
    EXPECT_EQ(saved("show"), "0");

    // Children come in the order they were made, so the first field is the number "n" and the
    // second the text "t". Just the number field has a placeholder.
    const auto fields = panel.findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields[0]->placeholderText(), QStringLiteral("0"));
    EXPECT_TRUE(fields[1]->placeholderText().isEmpty());
    fields[0]->setFocus();
    // With the default "2" selected, the typed text replaces it. The value is stored without
    // Return or a change of focus, and a number field takes letters as they are.
    fields[0]->selectAll();
    QTest::keyClicks(fields[0], QStringLiteral("ab"));
    EXPECT_EQ(source->config()["n"], "ab");
    EXPECT_EQ(saved("n"), "ab");

    // The label is looked up by its raw markup, which a plain-text label must show letter for
    // letter.
    QLabel* label = nullptr;
    for (auto* candidate : panel.findChildren<QLabel*>())
        if (candidate->text() == QStringLiteral("<b>x</b>")) label = candidate;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->width(), 90);
}

// The default "4" puts the loop control on Repeat, so the picture includes the stepper along with
// a flag, a number and a text field.
TEST_F(OverlayControlsTest, overlaySectionGolden) {
    auto source =
        overlay(R"([{"key":"loopCount","label":"Loop","type":"number","default":"4"},)"
                R"({"key":"show","label":"Show clock","type":"bool","default":"1"},)"
                R"({"key":"size","label":"Size","type":"number","default":"48"},)"
                R"({"key":"title","label":"Title","type":"text","default":"Morning show"}])");
    OverlayControls panel(source, store_);
    panel.resize(320, panel.sizeHint().height());
    EXPECT_TRUE(test::matchesGolden(panel.grab().toImage(), "source-overlay"));
}

TEST_F(BrowserControlsTest, browserPanelGolden) {
    BrowserControls panel(source("https://example.test/live"));
    panel.resize(320, panel.sizeHint().height());
    // Shown before the grab because the address is filled in on show; otherwise the picture would
    // have an empty field.
    panel.show();
    EXPECT_TRUE(test::matchesGolden(panel.grab().toImage(), "source-browser"));
}

}  // namespace
}  // namespace qm
