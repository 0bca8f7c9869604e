// The sink client on a real v4l2loopback node labelled "Quillmarrow": 3 s of a test card, probed
// by ffprobe through the capture side while it plays.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <chrono>
#include <thread>

#include "QtEvents.h"
#include "WaitUntil.h"
#include "base/HostClock.h"
#include "outputs/CameraExtension.h"
#include "outputs/VirtualCameraSinkClient.h"
#include "platform/virtualcam/V4l2VirtualCameraBackend.h"

namespace qm {
namespace {

// True only when modinfo ends normally with code 0 within ten seconds. A program that cannot start
// also gives false. This tells that the module is installed, not that it is loaded, so the test
// still has to look for a node.
bool loopbackModuleInstalled() {
    QProcess modinfo;
    modinfo.start(QStringLiteral("/usr/sbin/modinfo"), {QStringLiteral("v4l2loopback")});
    return modinfo.waitForFinished(10000) && modinfo.exitStatus() == QProcess::NormalExit &&
           modinfo.exitCode() == 0;
}

TEST(VirtualCameraDevice, ConsumersSeeYuyvAt1080pAndThirtyFps) {
    test::ensureCoreApplication();
    if (!loopbackModuleInstalled()) GTEST_SKIP() << "v4l2loopback is not installed for this kernel";
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (ffprobe.isEmpty()) GTEST_SKIP() << "ffprobe is not installed";

    auto backend = std::make_shared<V4l2VirtualCameraBackend>();
    const auto nodes = backend->listNodes(CameraExtension::deviceName);
    // An installed module without the labelled node fails the test instead of skipping it, and the
    // message gives the command that makes the node.
    ASSERT_FALSE(nodes.empty()) << "no \"Quillmarrow\" node: run "
                                   "modprobe v4l2loopback card_label=Quillmarrow exclusive_caps=1";

    SteadyHostClock clock;
    VirtualCameraSinkClient client(backend, clock);
    auto card = PixelBuffer::create(CameraExtension::width, CameraExtension::height);
    for (int y = 0; y < card->height(); ++y) {
        for (int x = 0; x < card->width(); ++x) {
            std::uint8_t* p = card->row(y) + x * 4;
            // The casts keep the low eight bits, so the gradients repeat every 256 pixels: x = 300
            // gives 44.
            p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[2] = 128;
            p[3] = 255;
        }
    }
    // Both are atomic because the feeder thread and the test thread share them without a lock.
    std::atomic<bool> feeding = true;
    std::atomic<int> sent = 0;
    // Feeds until the probe is done, however long a busy machine makes it take.
    std::thread feeder([&] {
        // The 30 s end stops the feeder even if the flag is never cleared. A sleep of 33 ms gives
        // close to 30 frames a second.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (feeding && std::chrono::steady_clock::now() < end) {
            client.send(card, clock.now());
            ++sent;
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
        }
    });
    // The device takes its format from the first frames; the probe opens it after them.
    EXPECT_TRUE(test::waitUntil([&] { return sent.load() >= 10; }));
    QProcess probe;
    // With nw=1 the output is plain key=value lines, which the checks below search for.
    probe.start(ffprobe, {"-v", "error", "-f", "v4l2", "-show_entries",
                          "stream=pix_fmt,width,height,r_frame_rate", "-of", "default=nw=1",
                          QString::fromStdString(nodes.front().path)});
    // The result is kept and asserted only after the join. A failed ASSERT returns from the test,
    // and destroying a thread that is still joinable ends the whole process.
    const bool finished = probe.waitForFinished(10000);
    // Cleared before the join, which would otherwise wait for the feeder's 30 s end.
    feeding = false;
    feeder.join();
    ASSERT_TRUE(finished) << "ffprobe did not finish";
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_TRUE(client.isConnected());
    EXPECT_TRUE(out.contains("pix_fmt=yuyv422")) << out.toStdString();
    EXPECT_TRUE(out.contains("width=1920")) << out.toStdString();
    EXPECT_TRUE(out.contains("height=1080")) << out.toStdString();
    EXPECT_TRUE(out.contains("r_frame_rate=30/1")) << out.toStdString();
}

}  // namespace
}  // namespace qm
