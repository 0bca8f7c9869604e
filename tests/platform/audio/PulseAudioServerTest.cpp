/*
 * Checks that test PulseAudio daemons do not pile up when a test is killed. One test kills the
 * program holding a daemon and waits for the daemon to end. The other leaves a stray daemon behind
 * and expects the next PulseAudioServer to remove it while starting its own.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "ChildProcess.h"
#include "PulseAudioServer.h"
#include "TempDir.h"
#include "WaitUntil.h"

namespace qm {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The socket folder of a server string "unix:<folder>/native".
fs::path folderOf(const std::string& server) {
    // "unix:/tmp/x/native" gives "/tmp/x".
    return fs::path(server.substr(std::string("unix:").size())).parent_path();
}

TEST(PulseAudioServerTest, TheDaemonDiesWithTheTestThatStartedIt) {
    test::TempDir dir;
    const auto report = dir / "daemon";
    // The owner has to be a separate process, because this test kills it. It reports the daemon's
    // process number and server string through the file.
    test::ChildProgram holder({PULSE_SERVER_HOLDER, report.string()}, {});
    ASSERT_TRUE(holder.started());
    ASSERT_TRUE(test::waitUntil([&] { return fs::exists(report); }, 20s));
    pid_t daemon = -1;
    std::string server;
    std::ifstream(report) >> daemon >> server;
    ASSERT_GT(daemon, 0);
    EXPECT_FALSE(test::hasEnded(daemon));

    ::kill(holder.pid(), SIGKILL);
    // SIGKILL gives the holder no chance to clean up, so the daemon has to end without its help.
    EXPECT_TRUE(test::waitUntil([&] { return test::hasEnded(daemon); }, 5s));
    // The killed holder left its socket folder behind, so the test removes it.
    fs::remove_all(folderOf(server));
}

// As a daemon of a test killed before daemons died with their tests: adopted by another
// process, its owner long gone.
TEST(PulseAudioServerTest, ADaemonLeftByAnEarlierTestIsRemovedAtTheNextStart) {
    test::TempDir runtime;
    const std::string folder = runtime.path().string();
    // The shell starts the daemon in the background, prints its process number and exits, which
    // leaves the daemon without its parent. Its output goes to /dev/null, so the number is all
    // there is to read.
    const std::string started = test::runCommandOutput(
        "sh -c 'env XDG_RUNTIME_DIR=" + folder + " HOME=" + folder +
            " PULSE_RUNTIME_PATH=" + folder + " QM_TEST_PULSE_OWNER=" + std::to_string(::getpid()) +
            " pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no "
            "--disable-shm=yes --log-level=error -L \"module-native-protocol-unix socket=" +
            folder + "/native auth-anonymous=1\" >/dev/null 2>&1 & echo $!'",
        10);
    const pid_t lost = std::atoi(started.c_str());
    // atoi gives 0 when nothing was printed, and kill() with 0 would signal the test's own process
    // group.
    ASSERT_GT(lost, 0);
    ASSERT_TRUE(test::waitUntil([&] { return fs::exists(runtime / "native"); }, 15s));

    test::PulseAudioServer server;
    ASSERT_TRUE(server.isRunning());
    EXPECT_TRUE(test::hasEnded(lost));
    EXPECT_FALSE(fs::exists(runtime / "native"));
    EXPECT_FALSE(test::hasEnded(server.pid()));  // its own daemon is not taken for a lost one
    // Runs only if the removal failed, so that this test leaves no daemon of its own.
    if (!test::hasEnded(lost)) ::kill(lost, SIGKILL);
}

}  // namespace
}  // namespace qm
