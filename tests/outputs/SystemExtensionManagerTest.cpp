/*
 * Drives the manager's activation and deactivation with a fake camera backend and a shell script
 * run in place of pkexec, then compares the exact statuses, log lines and command line that
 * result. Two sources move a request on: the Qt event loop, which delivers the end of the process,
 * and a manual clock, which releases the manager's delayed work, so waitForEnd has to pump both.
 * The harness, the manager and the sink client look at one shared fake state, which the tests
 * change under its lock.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "LockedManualMainQueue.h"
#include "QtEvents.h"
#include "TempDir.h"
#include "outputs/SystemExtensionManager.h"
#include "outputs/VirtualCameraSinkClient.h"
#include "platform/virtualcam/FakeVirtualCameraBackend.h"

namespace qm {
namespace {

using Kind = SystemExtensionManager::Status::Kind;

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The manager driven through QProcess, with a script standing in for pkexec that records its
// arguments, writes `stderrText` and exits with `exitCode`.
class ExtensionManagerHarness {
  public:
    // script_ and arguments_ are built from dir_, which is declared before them. The stream that
    // writes the script is a temporary, closed at the end of its statement, so the file is
    // complete before chmod makes it executable. stderrText lands inside single quotes in the
    // shell, so it must not contain one.
    ExtensionManagerHarness(int exitCode, const std::string& stderrText)
        : script_(dir_ / "pkexec"), arguments_(dir_ / "arguments") {
        test::ensureCoreApplication();
        std::ofstream(script_) << "#!/bin/sh\necho \"$@\" > '" << arguments_.string() << "'\n"
                               << "printf '%s\\n' '" << stderrText << "' >&2\nexit " << exitCode
                               << "\n";
        chmod(script_.c_str(), 0755);
        manager_ = std::make_unique<SystemExtensionManager>(
            backend_, &client_, queue_,
            ExtensionPrograms{QString::fromStdString(script_.string()), "/usr/sbin/modprobe"});
        // The node is added from inside the needsUserApproval callback, so it is already there
        // when the manager looks for it after the command has ended.
        manager_->onStatusChange = [this](const SystemExtensionManager::Status& s) {
            statuses.push_back(s);
            if (s.kind == Kind::needsUserApproval && nodeAppearsOnApproval) addCameraNode();
        };
        manager_->onLog = [this](const std::string& line) { lines.push_back(line); };
    }

    // Names and nodes change together under the lock, so a reader holding it sees both or neither.
    // The name equals the card_label that activation passes to modprobe.
    void addCameraNode() {
        std::lock_guard guard(state->lock);
        state->names = {"Quillmarrow"};
        state->nodes = {{0, "/dev/video0", "Quillmarrow"}};
    }
    SystemExtensionManager& manager() { return *manager_; }
    // Runs the event loop until the request has ended (a failed or final status), moving the
    // injected queue on by a tenth of a second each turn for the manager's node polls.
    bool waitForEnd(Kind final) {
        // True means only that the request ended: a failed status stops the wait too, so the
        // caller must still compare the statuses. The empty check comes first because back() on an
        // empty vector is undefined.
        return test::processEventsUntil(
            [&] {
                queue_.advance(0.1);
                return !statuses.empty() &&
                       (statuses.back().kind == final || statuses.back().kind == Kind::failed);
            },
            10);
    }
    // The script's redirect creates this file, so its existence shows that the command was
    // started.
    bool commandRan() const { return std::filesystem::exists(arguments_); }
    std::string arguments() const { return slurp(arguments_); }
    VirtualCameraSinkClient& client() { return client_; }

    std::shared_ptr<FakeVirtualCameraState> state = std::make_shared<FakeVirtualCameraState>();
    std::vector<SystemExtensionManager::Status> statuses;
    std::vector<std::string> lines;
    bool nodeAppearsOnApproval = false;

  private:
    test::TempDir dir_;
    std::filesystem::path script_;
    std::filesystem::path arguments_;
    // The queue and the client are built on clock_, so it comes before them. manager_ is last and
    // is therefore destroyed first, while the queue, client and backend it was given still exist.
    ManualHostClock clock_{1000};
    test::LockedManualMainQueue queue_{clock_};
    std::shared_ptr<FakeVirtualCameraBackend> backend_ =
        std::make_shared<FakeVirtualCameraBackend>(state);
    VirtualCameraSinkClient client_{backend_, clock_};
    std::unique_ptr<SystemExtensionManager> manager_;
};

SystemExtensionManager::Status status(Kind kind, std::string message = {}) {
    return {kind, std::move(message)};
}

// Exit code 0 alone is not success: the first and last rows both exit with 0, and only the one
// where the node appears ends activated. Code 1 passes the command's stderr on as the message,
// while 126, which pkexec returns when the prompt is dismissed, gives a fixed message instead.
TEST(SystemExtensionManager, ActivationRows) {
    const std::string notFound =
        "modprobe: FATAL: Module v4l2loopback not found in directory /lib/modules/6.1.0";
    const std::string waiting = "Waiting for user approval in the administrator password prompt.";
    const std::string noNode = "v4l2loopback is already loaded without a “Quillmarrow” device.";
    struct Case {
        const char* name;
        int exitCode;
        std::string stderrText;
        bool nodeAppears;
        std::vector<SystemExtensionManager::Status> statuses;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"success",
         0,
         "",
         true,
         {status(Kind::activating), status(Kind::needsUserApproval), status(Kind::activated)},
         {waiting, "Extension activation completed."}},
        {"module missing",
         1,
         notFound,
         false,
         {status(Kind::activating), status(Kind::needsUserApproval),
          status(Kind::failed, notFound)},
         {waiting, "Extension request failed: " + notFound + " (code 1)"}},
        {"dismissed",
         126,
         "Error executing command as another user: Request dismissed",
         false,
         {status(Kind::activating), status(Kind::needsUserApproval),
          status(Kind::failed, "Authorization was dismissed.")},
         {waiting, "Extension request failed: Authorization was dismissed. (code 126)"}},
        {"loaded without our node",
         0,
         "",
         false,
         {status(Kind::activating), status(Kind::needsUserApproval), status(Kind::failed, noNode)},
         {waiting, noNode}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExtensionManagerHarness h(c.exitCode, c.stderrText);
        h.nodeAppearsOnApproval = c.nodeAppears;
        h.manager().activate();
        ASSERT_TRUE(h.waitForEnd(Kind::activated));
        EXPECT_EQ(h.statuses, c.statuses);
        EXPECT_EQ(h.lines, c.lines);
        // Checked in every row, as the outcome must not change the command. The script's echo
        // joins its arguments with single spaces and adds the final newline.
        EXPECT_EQ(h.arguments(),
                  "/usr/sbin/modprobe v4l2loopback card_label=Quillmarrow exclusive_caps=1\n");
    }
}

// An existing node takes the status from activating straight to activated, with no request for
// approval.
TEST(SystemExtensionManager, PresentNodeOrMissingPkexecStartsNoProcess) {
    ExtensionManagerHarness present(0, "");
    present.addCameraNode();
    present.manager().activate();
    EXPECT_EQ(present.statuses, (std::vector{status(Kind::activating), status(Kind::activated)}));
    EXPECT_EQ(present.lines, std::vector<std::string>{"Extension activation completed."});
    // A process started by activate() might not have written its file yet, so the event loop runs
    // for a while before its absence counts as proof.
    test::processEventsFor(0.2);
    EXPECT_FALSE(present.commandRan());

    test::ensureCoreApplication();
    auto state = std::make_shared<FakeVirtualCameraState>();
    ManualHostClock clock;
    ManualMainQueue queue(clock);
    // The sink client is null here, so activate() has to work without one. The failure is reported
    // before activate() returns, as no event loop runs and the queue is not advanced before the
    // checks.
    SystemExtensionManager missing(std::make_shared<FakeVirtualCameraBackend>(state), nullptr,
                                   queue,
                                   ExtensionPrograms{"/nonexistent/pkexec", "/usr/sbin/modprobe"});
    std::vector<SystemExtensionManager::Status> statuses;
    std::vector<std::string> lines;
    missing.onStatusChange = [&](const auto& s) { statuses.push_back(s); };
    missing.onLog = [&](const std::string& line) { lines.push_back(line); };
    missing.activate();
    EXPECT_EQ(statuses.back(), status(Kind::failed, "pkexec is not installed."));
    EXPECT_EQ(lines, std::vector<std::string>{
                         "Extension request failed: pkexec is not installed. (code 127)"});
}

TEST(SystemExtensionManager, DeactivationClosesTheNodeBeforeTheCommandRuns) {
    struct Case {
        const char* name;
        int exitCode;
        std::string stderrText;
        SystemExtensionManager::Status final;
        std::string line;
    };
    const std::string inUse = "modprobe: FATAL: Module v4l2loopback is in use.";
    const Case cases[] = {
        {"removed", 0, "", status(Kind::unknown), "Extension removal completed."},
        {"in use", 1, inUse, status(Kind::failed, inUse),
         "Extension request failed: " + inUse + " (code 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExtensionManagerHarness h(c.exitCode, c.stderrText);
        h.addCameraNode();
        // Sending a frame makes the client open the node, and waitForQueue lets that finish before
        // isConnected is read.
        h.client().send(PixelBuffer::create(1920, 1080), 0);
        h.client().waitForQueue();
        ASSERT_TRUE(h.client().isConnected());
        // Starts as true so that the test also fails if onClose is never called, not only if it is
        // called too late.
        bool ranBeforeClose = true;
        {
            std::lock_guard guard(h.state->lock);
            h.state->onClose = [&] { ranBeforeClose = h.commandRan(); };
        }
        h.manager().deactivate();
        ASSERT_TRUE(h.waitForEnd(c.final.kind));
        EXPECT_FALSE(ranBeforeClose) << "the node was closed before modprobe -r ran";
        EXPECT_EQ(h.arguments(), "/usr/sbin/modprobe -r v4l2loopback\n");
        EXPECT_EQ(h.statuses, std::vector{c.final});
        EXPECT_EQ(h.lines, std::vector{c.line});
        {
            // The callback refers to ranBeforeClose, which is destroyed before h. Clearing it
            // keeps a close during the harness's teardown from writing to a dead variable.
            std::lock_guard guard(h.state->lock);
            h.state->onClose = nullptr;
        }
    }
}

}  // namespace
}  // namespace qm
