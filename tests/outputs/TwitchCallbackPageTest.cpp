/*
 * Runs the account's real sign-in page in headless Chromium to show that the page's script can
 * read the token from the address fragment, which a browser does not send to a server, and pass it
 * to the listener.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include "TwitchSignInFixture.h"

namespace qm::test {
namespace {

// The page's own script, in a real browser: the fragment reaches the listener.
TEST_F(TwitchSignInTest, TheCallbackPageDeliversTheFragmentInChromium) {
    const QString chromium = QStandardPaths::findExecutable("chromium");
    if (chromium.isEmpty()) GTEST_SKIP() << "chromium is not installed";
    // Has to come first: it starts the listener and records the address from which state() is
    // read.
    account->connectAccount();
    TempDir profile;
    QProcess browserProcess;
    browserProcess.start(chromium,
                         {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                          "--user-data-dir=" + QString::fromStdString(profile.path().string()),
                          "--virtual-time-budget=5000", "--dump-dom",
                          page().toString() + "#access_token=" + kToken + "&state=" + state() +
                              "&token_type=bearer"});
    // The listener needs this thread's event loop, so the test spins here; blocking until the
    // browser exits would leave its requests unanswered.
    const bool stored =
        spinUntil([&] { return storedToken().has_value(); }, std::chrono::seconds(30));
    if (browserProcess.state() != QProcess::NotRunning) {
        browserProcess.kill();
        browserProcess.waitForFinished(5000);
    }
    ASSERT_TRUE(stored) << browserProcess.readAllStandardError().toStdString();
    EXPECT_EQ(storedToken(), kToken);
}

}  // namespace
}  // namespace qm::test
