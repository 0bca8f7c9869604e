/*
 * Tests camera discovery and opening on folders filled with ordinary files, and streaming on a
 * real camera if the machine has one. The backend takes its device and sysfs folders as arguments,
 * which lets a test lay out nodes, names and permissions itself. The access test runs its checks
 * through a helper that sheds root's rights, because root could open the nodes whatever their
 * mode.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "TempDir.h"
#include "platform/capture/V4l2CaptureBackend.h"
#include "platform/capture/VideoFrameConverter.h"

namespace qm {
namespace {

TEST(V4l2CaptureBackend, IgnoresNodesThatAreNotCaptureDevices) {
    test::TempDir folder;
    // An ordinary file with a camera node's name: the name alone must not get it listed.
    test::writeFile(folder / "video0", "not a device");
    test::writeFile(folder / "null", "");
    V4l2CaptureBackend backend(folder.path());
    EXPECT_TRUE(backend.listDevices().empty());
    auto opened = backend.open("usb-0000:00:14.0-1");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), VideoDeviceError::deviceGone);
    EXPECT_EQ(videoDeviceErrorText(opened.error()), "The camera is no longer connected.");
}

// Runs `body` without root's right to open every file: as root, in a child that has dropped
// to the unprivileged "nobody" user.
void runUnprivileged(const std::function<void()>& body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    // The body's failures are recorded in the child's memory, so the exit status is what carries
    // the verdict back. The child leaves through _exit, which runs neither the destructors of the
    // test's temporary folders nor the rest of the test program.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The user is changed last, since a process that has given up root may no longer change
        // its groups.
        const bool dropped =
            ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
        if (dropped) body();
        ::_exit(dropped && !::testing::Test::HasFailure() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WIFEXITED is false if a signal ended the child, so a crash counts as a failure too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unprivileged run failed";
}

TEST(V4l2CaptureBackend, ListsACameraItMayNotOpenAndRefusesItAsAccessDenied) {
    test::TempDir dev, sysfs;
    // The unprivileged user must see into the folders.
    ::chmod(dev.path().c_str(), 0755);
    ::chmod(sysfs.path().c_str(), 0755);
    test::writeFile(dev / "video0", "");
    test::writeFile(dev / "video1", "");
    ::chmod((dev / "video0").c_str(), 0);
    ::chmod((dev / "video1").c_str(), 0);
    std::filesystem::create_directories(sysfs / "video0");
    std::filesystem::create_directories(sysfs / "video1");
    test::writeFile(sysfs / "video0/name", "Desk Camera\n");
    test::writeFile(sysfs / "video0/index", "0\n");
    test::writeFile(sysfs / "video1/name", "Desk Camera\n");
    test::writeFile(sysfs / "video1/index", "1\n");  // its metadata node
    runUnprivileged([&] {
        V4l2CaptureBackend backend(dev.path(), sysfs.path());
        const auto devices = backend.listDevices();
        // Both nodes carry the same name; the one with index 1 is left out, so one camera is
        // listed once.
        ASSERT_EQ(devices.size(), 1u);
        // The name comes from sysfs, as the node itself cannot be opened, and without the newline
        // that ends the file.
        EXPECT_EQ(devices[0].localizedName, "Desk Camera");
        auto opened = backend.open(devices[0].uniqueID);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), VideoDeviceError::accessDenied);
    });
}

// Runs against the machine's first camera; most build machines have none.
TEST(V4l2CaptureBackend, StreamsAndConvertsAPictureFromARealCamera) {
    V4l2CaptureBackend backend;
    const auto devices = backend.listDevices();
    if (devices.empty()) GTEST_SKIP() << "no V4L2 capture node on this machine";
    auto device = backend.open(devices.front().uniqueID);
    ASSERT_TRUE(device) << videoDeviceErrorText(device.error());
    const auto formats = (*device)->formats();
    ASSERT_FALSE(formats.empty());
    ASSERT_TRUE((*device)->setActiveFormat(formats.front()));
    ASSERT_TRUE((*device)->startStreaming());
    std::optional<RawVideoFrame> frame;
    // A wait of 100 ms may end without a picture, which is no error; 50 of them make the 5 s named
    // below.
    for (int attempt = 0; attempt < 50 && !frame; ++attempt) {
        auto next = (*device)->nextFrame(std::chrono::milliseconds(100));
        ASSERT_TRUE(next) << videoDeviceErrorText(next.error());
        frame = *next;
    }
    ASSERT_TRUE(frame) << "no picture within 5 s";
    std::vector<std::uint8_t> pixels(std::size_t(frame->width) * frame->height * 4);
    VideoFrameConverter converter;
    // The frame holds a pointer to its bytes, not a copy, so it is converted while the camera
    // still streams.
    auto converted = converter.convert(
        *frame, {pixels.data(), std::size_t(frame->width) * 4, frame->width, frame->height});
    EXPECT_TRUE(converted) << converted.error();
    (*device)->stopStreaming();
}

}  // namespace
}  // namespace qm
