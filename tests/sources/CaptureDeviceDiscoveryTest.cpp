/*
 * Checks what device discovery passes on from three fake sources: audio inputs, cameras, and the
 * displays, windows and applications on screen. Each test fills a fake, asks the discovery object
 * for a list and compares the result, including what is left out and how a failing source is
 * reported.
 */
#include <gtest/gtest.h>

#include "FakeAudioInputLister.h"
#include "FakeScreenCaptureBackend.h"
#include "platform/capture/FakeVideoCaptureBackend.h"
#include "sources/CaptureDeviceDiscovery.h"

namespace qm {
namespace {

using test::listedWindow;

class CaptureDeviceDiscoveryTest : public ::testing::Test {
  protected:
    test::FakeAudioInputLister audio_;
    FakeVideoCaptureBackend video_;
    test::FakeScreenCaptureBackend screen_;
    // Declared last, because it is constructed with the three fakes above.
    CaptureDeviceDiscovery discovery_{audio_, video_, screen_};
};

TEST_F(CaptureDeviceDiscoveryTest, ListsAudioInputsInTheServersOrder) {
    // Neither the ids nor the names are in alphabetical order, so sorting by either would be
    // noticed.
    audio_.inputs =
        std::vector<AudioInputSource>{{1, "alsa_input.usb-Mic", "USB Microphone", 48000, 1},
                                      {2, "alsa_input.pci-analog", "Built-in Audio", 44100, 2}};
    const auto devices = discovery_.discoverAudioInputDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].id, "alsa_input.usb-Mic");
    EXPECT_EQ(devices[0].name, "USB Microphone");
    EXPECT_EQ(devices[1].device.sampleRate, 44100);

    audio_.inputs = std::vector<AudioInputSource>{};
    EXPECT_TRUE(discovery_.discoverAudioInputDevices().empty());  // no microphone connected
    audio_.inputs = tl::unexpected(PulseError{PulseError::Code::connectionFailed, "refused"});
    // A failed connection gives the same empty list as having no microphone, so the caller cannot
    // tell the two apart.
    EXPECT_TRUE(discovery_.discoverAudioInputDevices().empty());
}

TEST_F(CaptureDeviceDiscoveryTest, ListsConnectedCameras) {
    video_.addCamera("usb-A", "Camera A", {{VideoPixelFormat::mjpeg, 1280, 720, 30}});
    auto unplugged = video_.addCamera("usb-B", "Camera B", {});
    // The backend still knows this camera, but a disconnected one must not be listed.
    unplugged->disconnect();
    const auto cameras = discovery_.listVideoDevices();
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(cameras[0].uniqueID, "usb-A");
    EXPECT_EQ(cameras[0].localizedName, "Camera A");
}

TEST_F(CaptureDeviceDiscoveryTest, ListsOnlyTitledWindowsLargerThan80PointsBothWays) {
    screen_.content.displays = {{1, 0, 0, 1920, 1080}};
    screen_.content.applications = {{"kate", "Kate", 10}, {"panel", "Panel", 11}};
    // Both sides must be strictly larger than 80: 80x400 and 400x80 are dropped, while 81x81
    // stays. The windows with an empty or missing title are dropped although 500x500 is large
    // enough, which leaves 3 and 6.
    screen_.content.windows = {
        listedWindow(1, "exactly 80 wide", 80, 400), listedWindow(2, "exactly 80 tall", 400, 80),
        listedWindow(3, "just big enough", 81, 81),  listedWindow(4, "", 500, 500),
        listedWindow(5, std::nullopt, 500, 500),     listedWindow(6, "editor", 1024, 768)};
    auto targets = discovery_.fetchScreenTargets();
    ASSERT_TRUE(targets);
    std::vector<std::uint32_t> listed;
    for (const auto& w : targets->windows) listed.push_back(w.windowID);
    EXPECT_EQ(listed, (std::vector<std::uint32_t>{3, 6}));
    EXPECT_EQ(targets->displays.size(), 1u);
    EXPECT_EQ(targets->applications.size(), 2u);  // applications are not filtered
    // The backend is asked for on-screen content only, so windows that are off screen are left out
    // at the source.
    EXPECT_EQ(screen_.contentRequestsOnScreenOnly.back(), true);

    // Unlike the audio list, a failure here reaches the caller, with the backend's text unchanged.
    screen_.contentError = CaptureError{"Cannot connect to the X display \":0\"."};
    auto failed = discovery_.fetchScreenTargets();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().localizedDescription, "Cannot connect to the X display \":0\".");
}

}  // namespace
}  // namespace qm
