/*
 * Tests the virtual camera panel over a whole model whose extension manager runs a shell script as
 * its administrator prompt. A click writes to the message log at once, the script adds its
 * arguments to a file some time later, and status reports wait on the main queue. The tests
 * therefore poll the file, run the queue and process events, in that order, before they read the
 * panel's status.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <fstream>

#include "GoldenImage.h"
#include "MainWindowFixture.h"
#include "QtEvents.h"
#include "TempDir.h"
#include "platform/virtualcam/FakeVirtualCameraBackend.h"
#include "ui/kit/StatusDot.h"
#include "ui/main/VirtualCameraPanel.h"

namespace qm {
namespace {

using Kind = SystemExtensionManager::Status::Kind;

// Each status kind maps to one colour and text. Only the failed row carries a message, which goes
// after "Failed: ".
TEST(VirtualCameraPanelFaces, StatusTable) {
    struct Case {
        SystemExtensionManager::Status status;
        ExtensionStatusFace face;
    };
    const Case cases[] = {
        {{Kind::unknown, ""}, {ThemeColor::grey, "Not installed"}},
        {{Kind::activating, ""}, {ThemeColor::orange, "Activating…"}},
        {{Kind::needsUserApproval, ""}, {ThemeColor::orange, "Approve in System Settings"}},
        {{Kind::activated, ""}, {ThemeColor::green, "Activated"}},
        {{Kind::failed, "Authentication was dismissed"},
         {ThemeColor::red, "Failed: Authentication was dismissed"}},
    };
    // The expected text is printed on a mismatch and tells which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(extensionStatusFace(c.status), c.face) << c.face.text.toStdString();
}

// The model with an extension manager whose administrator prompt is a script that records
// each request and succeeds.
class VirtualCameraPanelTest : public testing::Test {
  protected:
    void SetUp() override {
        // echo puts all the arguments on one line, so one request is one line in the file. The
        // temporary stream closes at the end of the statement, so the script is complete before it
        // can be run.
        std::ofstream(script) << "#!/bin/sh\necho \"$@\" >> '" << requests.string() << "'\n";
        // Without the execute bit the manager could not start the script.
        chmod(script.c_str(), 0755);
        // The ports are set before build, which makes the model from them.
        fixture.f.ports.virtualCameraBackend = std::make_shared<FakeVirtualCameraBackend>(state);
        fixture.f.ports.extensionPrograms = {QString::fromStdString(script.string()),
                                             "/usr/sbin/modprobe"};
        model = &fixture.f.build();
        panel = std::make_unique<VirtualCameraPanel>(model->devices(), model->extensionManager(),
                                                     model->messageLog());
        // The golden picture is a grab of the whole panel, so it depends on this size.
        panel->resize(420, 360);
        panel->show();
        QCoreApplication::processEvents();
    }

    std::vector<std::string> requestLines() {
        // The file does not exist until the script has run once; the stream then fails to open and
        // the list is empty.
        std::ifstream in(requests);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Waits for at least this many lines, since an extra one could slip in between two polls and
    // an exact match would then time out. The exact number is for the test to check.
    void waitForRequests(std::size_t count) {
        ASSERT_TRUE(test::processEventsUntil([&] { return requestLines().size() >= count; }, 10));
    }

    // Declared ahead of the two paths, which are initialised from it.
    test::TempDir dir;
    std::filesystem::path script = dir / "pkexec";
    std::filesystem::path requests = dir / "requests";
    std::shared_ptr<FakeVirtualCameraState> state = std::make_shared<FakeVirtualCameraState>();
    test::MainWindowFixture fixture;
    AppModel* model = nullptr;
    // Declared last, so the panel is destroyed before the model it was built over.
    std::unique_ptr<VirtualCameraPanel> panel;
};

TEST_F(VirtualCameraPanelTest, InstallLogsAsksOnceEachTimeAndTheReminderStays) {
    EXPECT_EQ(panel->statusText()->text(), "Not installed");
    EXPECT_FALSE(panel->reminder()->isVisible());
    QTest::mouseClick(panel->installButton(), Qt::LeftButton);
    EXPECT_TRUE(panel->reminder()->isVisible());
    // The line is logged during the click, without waiting for the script.
    EXPECT_EQ(model->messageLog().lines().back(), "Requesting system extension activation…");
    // The first request is on file before the second click, so the two cannot arrive together or
    // out of order.
    waitForRequests(1);
    QTest::mouseClick(panel->installButton(), Qt::LeftButton);
    waitForRequests(2);
    auto lines = requestLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("v4l2loopback"), std::string::npos);
    long requested =
        std::count(model->messageLog().lines().begin(), model->messageLog().lines().end(),
                   std::string("Requesting system extension activation…"));
    EXPECT_EQ(requested, 2);

    fixture.f.queue.runDue();  // the manager's reports reach the model on the main queue
    QCoreApplication::processEvents();
    // Activating, or waiting for approval once the prompt has answered.
    EXPECT_TRUE(panel->statusText()->text() == "Activating…" ||
                panel->statusText()->text() == "Approve in System Settings");
    EXPECT_EQ(panel->statusDot()->color(), themeColor(ThemeColor::orange));

    QTest::mouseClick(panel->uninstallButton(), Qt::LeftButton);
    waitForRequests(3);
    // -r is modprobe's option for removing a module, and the third line is the uninstall request.
    EXPECT_NE(requestLines()[2].find("-r"), std::string::npos);
    EXPECT_TRUE(std::find(model->messageLog().lines().begin(), model->messageLog().lines().end(),
                          "Requesting system extension deactivation…") !=
                model->messageLog().lines().end());
    // The reminder that the first install click brought up is not taken away by uninstalling.
    EXPECT_TRUE(panel->reminder()->isVisible());
}

TEST_F(VirtualCameraPanelTest, TheLogBoxShowsTheModelsLinesInOrder) {
    EXPECT_FALSE(panel->logBox()->isVisible());
    QTest::mouseClick(panel->logToggle(), Qt::LeftButton);
    EXPECT_TRUE(panel->logBox()->isVisible());
    EXPECT_EQ(panel->logBox()->height(), VirtualCameraPanel::kLogHeight);
    // The model may have logged lines of its own, so the loop starts at their number and fills the
    // log exactly to its limit. The last line added is then "line" with kLimit - 1.
    const auto before = model->messageLog().lines().size();
    for (std::size_t i = before; i < MessageLog::kLimit; ++i)
        model->messageLog().append("line " + std::to_string(i));
    QCoreApplication::processEvents();
    auto lines = panel->logLines();
    ASSERT_EQ(lines.size(), int(MessageLog::kLimit));
    EXPECT_EQ(lines.back(), QString("line %1").arg(MessageLog::kLimit - 1));
    const QString first = lines.front();
    // One line over the limit pushes out the oldest: the size stays and the first line changes.
    // The tags must come back as plain characters, not as formatting.
    model->messageLog().append("<b>from a peer</b>");
    QCoreApplication::processEvents();
    lines = panel->logLines();
    ASSERT_EQ(lines.size(), int(MessageLog::kLimit));
    EXPECT_NE(lines.front(), first);
    EXPECT_EQ(lines.back(), "<b>from a peer</b>");
}

TEST_F(VirtualCameraPanelTest, GoldenWithTheReminder) {
    model->messageLog().append("Virtual camera ready.");
    QTest::mouseClick(panel->installButton(), Qt::LeftButton);
    waitForRequests(1);
    // The prompt has answered: the manager now waits for the camera's node.
    ASSERT_TRUE(test::processEventsUntil(
        [&] {
            // The reports wait on the main queue, so each poll has to run it or the status would
            // never change.
            fixture.f.queue.runDue();
            return model->devices().extensionStatus().kind == Kind::needsUserApproval;
        },
        10));
    QTest::mouseClick(panel->logToggle(), Qt::LeftButton);
    // The status follows the manager; fix it for the picture.
    model->extensionManager()->onStatusChange({Kind::failed, "Authentication was dismissed"});
    // The status set above reaches the panel only once the queue has run and the events are
    // processed.
    fixture.f.queue.runDue();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->statusText()->text(), "Failed: Authentication was dismissed");
    QStringList shown = panel->logLines();
    EXPECT_TRUE(shown.contains("Requesting system extension activation…"));
    EXPECT_TRUE(test::matchesGolden(panel->grab().toImage(), "virtual-camera-panel"));
}

}  // namespace
}  // namespace qm
