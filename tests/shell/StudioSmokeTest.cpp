/*
 * Runs the built studio as a child process and operates it from outside with xdotool, on an X
 * server and sound server started for the test. The steps depend on their order: the main window
 * must be found first, then the alert that holds the keyboard is dismissed, and only then can
 * Space and Ctrl+Q reach the main window. Results are read from what the process leaves visible:
 * window ids and sizes, the session file in its data folder and its exit status.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "ChildProcess.h"
#include "PulseAudioServer.h"
#include "TempDir.h"
#include "WaitUntil.h"
#include "XvfbServer.h"

// POSIX leaves it to the program to declare this variable; it is passed on so that the child
// inherits the test's environment.
extern char** environ;

namespace qm {
namespace {

using namespace std::chrono_literals;

// A missing or half-written file does not parse and gives an empty object, so a caller that polls
// simply tries again.
QJsonObject readJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return QJsonDocument::fromJson(QByteArray::fromStdString(text.str())).object();
}

// The real program on its own X server and sound server with a fresh data folder: its main
// window comes up large enough, Space reaches TAKE through the X server, and Ctrl+Q quits.
TEST(StudioSmoke, TheStudioStartsTakesThroughTheKeyboardAndQuits) {
    for (const char* program : {"Xvfb", "pulseaudio", "xdotool"}) {
        if (!test::isInstalled(program)) GTEST_SKIP() << program << " is not installed";
    }
    test::XvfbServer x;
    ASSERT_TRUE(x.isRunning());
    test::PulseAudioServer pulse;
    ASSERT_TRUE(pulse.isRunning());
    test::TempDir data;
    // The first-run guide is a window-modal sheet that would take the key; it has been seen.
    std::ofstream(data.path() / "preferences.json") << R"({"Quillmarrow.onboardingDone": true})";

    // Going through env sets these variables for the child alone. As env replaces itself with the
    // studio, the spawned pid is the studio's own and can be waited for below.
    std::vector<std::string> arguments = {"env",
                                          "DISPLAY=" + x.display(),
                                          "QT_QPA_PLATFORM=xcb",
                                          "PULSE_SERVER=" + pulse.server(),
                                          "PULSE_COOKIE=/dev/null",
                                          "QUILLMARROW_DATA_DIR=" + data.path().string(),
                                          QM_STUDIO_BINARY};
    std::vector<char*> argv;
    // The pointers refer to the strings in arguments, which must not change until the spawn. The
    // list has to end with a null pointer.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawnp(&pid, "env", nullptr, nullptr, argv.data(), environ), 0);

    const std::string xdotool = "env DISPLAY=" + x.display() + " xdotool ";
    const std::string findMain = xdotool + "search --onlyvisible --name '^Quillmarrow$'";
    std::string window;
    const bool shown = test::waitUntil(
        [&] {
            window = test::runCommandOutput(findMain, 5);
            if (!window.empty()) return true;
            std::this_thread::sleep_for(200ms);
            return false;
        },
        60s);
    // A failed assertion returns from the test, so the child is ended first or it would be left
    // running.
    if (!shown) test::terminateChild(pid);
    ASSERT_TRUE(shown);
    // The search prints one window id per line; the first is used.
    window = window.substr(0, window.find('\n'));

    const std::string geometry =
        test::runCommandOutput(xdotool + "getwindowgeometry --shell " + window, 5);
    // Picks a number out of lines such as "WIDTH=1280"; the conversion stops at the line's end. A
    // missing name gives 0, which then fails the minimum size.
    const auto value = [&](const std::string& name) {
        const auto at = geometry.find(name + "=");
        return at == std::string::npos ? 0 : std::stoi(geometry.substr(at + name.size() + 1));
    };
    EXPECT_GE(value("WIDTH"), 900);
    EXPECT_GE(value("HEIGHT"), 600);

    // The private sound server has no companion devices: the start-up task offers them in a
    // window-modal alert, which takes the keys until it is answered ("Later" by Escape).
    std::string alert;
    const bool offered = test::waitUntil(
        [&] {
            alert = test::runCommandOutput(
                xdotool + "search --onlyvisible --name '^Install Quillmarrow audio devices'", 5);
            if (!alert.empty()) return true;
            std::this_thread::sleep_for(200ms);
            return false;
        },
        30s);
    EXPECT_TRUE(offered) << "the audio devices were not offered";
    if (offered) {
        alert = alert.substr(0, alert.find('\n'));
        // Focus is waited for before the key is sent, since the key goes to whichever window has
        // the focus.
        test::runCommandOutput(xdotool + "windowfocus --sync " + alert + " key Escape", 10);
    }

    test::runCommandOutput(xdotool + "windowfocus --sync " + window + " key space", 10);
    const auto session = data.path() / "session.json";
    const bool taken = test::waitUntil(
        [&] {
            std::this_thread::sleep_for(100ms);
            // Until the session file exists, the name is empty and the wait goes on. Once TAKE has
            // been saved, the scene called "Preview" stands as the program.
            return readJson(session)["program"].toObject()["name"].toString() == "Preview";
        },
        20s);
    EXPECT_TRUE(taken) << "the program scene never became the old preview";

    test::runCommandOutput(xdotool + "windowfocus --sync " + window + " key ctrl+q", 10);
    int status = -1;
    const bool quit = test::waitUntil(
        [&] {
            std::this_thread::sleep_for(50ms);
            // Returns 0 while the child still runs and its pid once it has ended, which also
            // collects the exit status. The child is therefore terminated only if this never
            // succeeded.
            return ::waitpid(pid, &status, WNOHANG) == pid;
        },
        20s);
    if (!quit) test::terminateChild(pid);
    ASSERT_TRUE(quit);
    // A crash ends the process by a signal, which fails the first half, so a clean quit needs both
    // a normal exit and code 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace qm
