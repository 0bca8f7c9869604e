/*
 * Creates every overlay starter through the library, then reads the page back from the overlay
 * store's file and checks its name, markup and parameters. Reading the file and not the returned
 * item shows what was really stored. A second test makes one starter twice to show that overlays
 * are told apart by ID and file, not by name.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "AppModelFixture.h"
#include "sources/OverlayItem.h"
#include "sources/OverlayStore.h"

namespace qm {
namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, which then fails the content checks.
std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class OverlayStarters : public testing::Test {
  protected:
    // The fixture object owns the model and this pointer only borrows it, so it is valid as long
    // as `f` lives.
    void SetUp() override { model = &f.build(); }
    test::AppModelFixture f;
    AppModel* model = nullptr;
};

// The menu title and the stored name are separate texts: "Starting Soon (animated)" is offered,
// "Starting Soon" is stored.
TEST_F(OverlayStarters, EachStarterIsStoredUnderItsShortNameWithItsParameters) {
    using S = OverlayStarter;
    struct Case {
        S starter;
        const char* title;
        const char* storedName;
        std::vector<OverlayParam> params;
    };
    // A parameter lists its key, label, type and default. Defaults are strings even for numbers,
    // as in "5", and the comparison also fixes their order.
    const std::vector<Case> cases = {
        {S::startingSoon,
         "Starting Soon (animated)",
         "Starting Soon",
         {{"title", "Title", "text", "Stream Starting Soon"}}},
        {S::brb, "Be Right Back", "BRB", {{"title", "Title", "text", "Be Right Back"}}},
        {S::camFrame,
         "Camera Frame (neon)",
         "Camera Frame",
         {{"color", "Color", "text", "#f72585"}}},
        {S::ticker,
         "Scrolling Ticker",
         "Ticker",
         {{"text", "Ticker text", "text", "Welcome to the stream — thanks for hanging out!"}}},
        {S::endCard,
         "End Card (thanks)",
         "End Card",
         {{"title", "Title", "text", "Thanks for Watching!"},
          {"subtitle", "Subtitle", "text", "see you next stream"}}},
        {S::countdown,
         "Countdown",
         "Countdown",
         {{"minutes", "Minutes", "number", "5"}, {"title", "Title", "text", "Starting Soon"}}},
        {S::lowerThird,
         "Lower Third",
         "Lower Third",
         {{"name", "Name", "text", "Your Name"}, {"subtitle", "Subtitle", "text", "Title / Role"}}},
        {S::spinWheel,
         "Spin Wheel (game)",
         "Spin Wheel",
         {{"options", "Options (comma-separated)", "text",
           "Pizza,Tacos,Sushi,Burgers,Salad,Chef's choice"},
          {"duration", "Spin seconds", "number", "5"}}},
        {S::diceRoll,
         "Dice Roll (game)",
         "Dice Roll",
         {{"count", "Number of dice", "number", "2"}}},
    };
    // This has to be fatal, because the loop indexes both lists with the same number. It also
    // makes a new starter fail until it gets a row.
    ASSERT_EQ(overlayStarters().size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.title);
        EXPECT_EQ(overlayStarters()[i].starter, c.starter);  // menu order
        EXPECT_STREQ(overlayStarters()[i].title, c.title);
        const auto item = model->library().overlayStarterHTML(c.starter);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->name, c.storedName);
        const auto page = model->overlayStore().pageURL(*item);
        ASSERT_TRUE(page);
        const std::string html = read(*page);
        EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
        EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
        EXPECT_NE(html.find("window.applyQuillmarrowConfig"), std::string::npos);
        // The parameters are parsed out of the written page, so the page itself must declare them.
        EXPECT_EQ(OverlayStore::params(*page), c.params);
        // The pages written here show their default text before any configuration arrives.
        const bool writtenHere =
            c.starter == S::startingSoon || c.starter == S::brb || c.starter == S::ticker;
        if (writtenHere) {
            // The angle brackets require the default to be the entire text of an element, such as
            // ">Be Right Back<"; a match inside the parameter declaration alone would not do.
            EXPECT_NE(html.find(">" + c.params[0].defaultValue + "<"), std::string::npos);
        }
    }
    // One overlay per row: no starter replaced an earlier one.
    EXPECT_EQ(model->overlayStore().overlays().size(), cases.size());
}

// Names may repeat, so code must not look an overlay up by name. Separate file names keep the
// second page from overwriting the first.
TEST_F(OverlayStarters, TheSameStarterTwiceGivesTwoOverlaysOfOneName) {
    const auto first = model->library().overlayStarterHTML(OverlayStarter::brb);
    const auto second = model->library().overlayStarterHTML(OverlayStarter::brb);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->id, second->id);
    EXPECT_NE(first->fileName, second->fileName);
    EXPECT_EQ(first->name, "BRB");
    EXPECT_EQ(second->name, "BRB");
    EXPECT_EQ(model->overlayStore().overlays().size(), 2u);
}

}  // namespace
}  // namespace qm
