/*
 * Drives the overlay file import and the scene import of a real model over files written to a
 * temporary directory, with the open panel and the alert replaced by lambdas. A test writes its
 * files, puts the path to pick into `chosen` and calls the import, then reads the outcome from the
 * overlay store, the message log and the recorded requests and alerts. The ports are replaced in
 * the fixture's constructor, before a test calls `f.build()`.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "AppModelFixture.h"
#include "app/ObsSceneImport.h"
#include "sources/OverlayStore.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// The overlay and scene imports with a panel that hands back `chosen` and an alert that records.
class ImportsTest : public ::testing::Test {
  protected:
    ImportsTest() {
        // Reads `chosen` at the moment of the call, so a test can change the pick between two
        // imports without building the model again.
        f.ports.openPanel = [this](const OpenPanelRequest& request) {
            requests.push_back(request);
            return chosen;
        };
        f.ports.showAlert = [this](const std::string& title, const std::string& text) {
            alerts.emplace_back(title, text);
        };
    }
    // Needs a built model, since it goes through `f.model`. Names come in store order and may
    // repeat.
    std::vector<std::string> overlayNames() {
        std::vector<std::string> names;
        for (const auto& item : f.model->overlayStore().overlays()) names.push_back(item.name);
        return names;
    }

    test::AppModelFixture f;
    test::TempDir files;
    std::vector<OpenPanelRequest> requests;
    std::vector<fs::path> chosen;
    std::vector<std::pair<std::string, std::string>> alerts;
};

TEST_F(ImportsTest, AnOverlayFileIsStoredUnchangedUnderItsNameWithoutItsLastExtension) {
    auto& model = f.build();
    // The byte order mark and the two-byte letters would show up a page that was trimmed or
    // re-encoded on its way into the store.
    const std::string page = "\xEF\xBB\xBF<html><body>Grüße</body></html>";
    test::writeFile(files / "Lower third final.html", page);
    test::writeFile(files / "a.b.html", "<div></div>");
    // Counted after the build, so lines logged by the start do not disturb the comparison.
    const auto logged = model.messageLog().lines().size();
    // Only ".html" goes, so "a.b.html" becomes "a.b". Importing it twice must give two overlays of
    // the same name, told apart by their ids.
    for (const char* name : {"Lower third final.html", "a.b.html", "a.b.html"}) {
        chosen = {files / name};
        model.importOverlayFile();
    }
    EXPECT_EQ(overlayNames(), (std::vector<std::string>{"Lower third final", "a.b", "a.b"}));
    const auto& overlays = model.overlayStore().overlays();
    EXPECT_NE(overlays[1].id, overlays[2].id);
    EXPECT_EQ(test::readFile(*model.overlayStore().pageURL(overlays[0])), page);
    EXPECT_EQ(model.messageLog().lines().size(), logged);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].contentKind, "text/html");
    EXPECT_FALSE(requests[0].multipleSelection);

    // An empty pick is a cancelled panel: it stores nothing and, unlike a refused file, logs
    // nothing.
    chosen = {};
    model.importOverlayFile();
    EXPECT_EQ(model.messageLog().lines().size(), logged);
    EXPECT_EQ(overlays.size(), 3u);
}

TEST_F(ImportsTest, AFileThatIsNotUTF8TextOrNotARegularFileOrTooLargeIsRefused) {
    auto& model = f.build();
    // 0xE9 opens a three-byte UTF-8 sequence, but "<" follows it, so the text is invalid.
    test::writeFile(files / "latin1.html", "<p>caf\xE9</p>");
    // A plain open of a pipe for reading blocks until a writer comes, so an import that did not
    // refuse it by its type would hang here.
    ASSERT_EQ(::mkfifo((files / "pipe.html").c_str(), 0600), 0);
    test::writeFile(files / "large.html", std::string(17u << 20, 'a'));
    // Exactly at the limit, which must still be accepted; the 17 MiB file above is over it.
    test::writeFile(files / "fits.html", std::string(AppModel::kMaxOverlayFileBytes, 'a'));
    for (const char* name : {"latin1.html", "pipe.html", "large.html", "folder", "missing.html"}) {
        SCOPED_TRACE(name);
        fs::create_directories(files / "folder");
        chosen = {files / name};
        const auto logged = model.messageLog().lines().size();
        model.importOverlayFile();
        // The five refusals log the same text, so only the grown count proves that the last line
        // belongs to this file.
        ASSERT_EQ(model.messageLog().lines().size(), logged + 1);
        EXPECT_EQ(model.messageLog().lines().back(), "Couldn't import overlay.");
    }
    EXPECT_TRUE(overlayNames().empty());
    chosen = {files / "fits.html"};
    model.importOverlayFile();
    EXPECT_EQ(overlayNames(), std::vector<std::string>{"fits"});
}

TEST_F(ImportsTest, AnUnreadableCollectionsSummaryIsLoggedAndShown) {
    auto& model = f.build();
    // Valid JSON, but an array at the top, so the refusal comes from its shape and not from a
    // parse error.
    test::writeFile(files / "scenes.json", "[1, 2]");
    chosen = {files / "scenes.json"};
    model.importOBSScenes();
    // Built with the program's own function: the test pins that log and alert carry the same
    // summary, not how it is worded.
    const auto summary = obsImportSummary({0, 0, {"unreadable file (not a scene collection)"}});
    EXPECT_EQ(model.messageLog().lines().back(), summary);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], std::make_pair(std::string("OBS import"), summary));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].contentKind, "application/json");
}

}  // namespace
}  // namespace qm
