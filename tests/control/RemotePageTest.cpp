/*
 * Checks the generated HTML of the remote's page: first that the port and token are written into
 * its script as proper literals, then the script's behaviour under Node with jsdom.
 */
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "TempDir.h"
#include "control/remote/RemotePage.h"
#include "control/remote/RemoteToken.h"

namespace qm {
namespace {

TEST(RemotePage, ValuesEnterTheScriptAsLiterals) {
    const std::string page = remotePageHTML(13378, "a\"</script><script>alert(1)//");
    EXPECT_NE(page.find("var PORT = 13378;"), std::string::npos);
    EXPECT_NE(page.find(R"(var TOKEN = "a\"\u003c/script>\u003cscript>alert(1)//";)"),
              std::string::npos);
    std::size_t scripts = 0;
    for (auto at = page.find("</script>"); at != std::string::npos;
         at = page.find("</script>", at + 1))
        ++scripts;
    // A second closing tag would mean the token had ended the script element early.
    EXPECT_EQ(scripts, 1u);
    EXPECT_NE(page.find("<title>Quillmarrow Remote</title>"), std::string::npos);
}

TEST(RemotePage, LogicInJsdom) {
    if (test::runCommandOutput("sh -c 'command -v node'", 5).empty())
        GTEST_SKIP() << "node is not installed";
    test::TempDir dir;
    const std::string token = makeRemoteToken();
    test::writeFile(dir / "page.html", remotePageHTML(13378, token));
    const std::string output =
        test::runCommandOutput("env NODE_PATH=/usr/share/nodejs:/usr/lib/nodejs node " +
                                   (test::testDataDir() / "RemotePageTest.js").string() + " " +
                                   (dir / "page.html").string() + " " + token + " 2>&1",
                               60);
    // Errors are merged into the output, so a crash of the script fails the prefix check and its
    // message is shown.
    EXPECT_EQ(output.rfind("ok ", 0), 0u) << output;
}

}  // namespace
}  // namespace qm
