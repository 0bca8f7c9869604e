/*
 * Drives the virtual camera client against a fake device whose nodes, errors and counters live in
 * one shared, locked state. A test sets up that state, feeds frames while stepping a manual clock,
 * then reads the counters and the log. Searching and pacing follow the clock, so seconds of
 * playback run without real waiting. Separate tests read node names from a temporary folder
 * through the V4L2 backend and check the YUYV conversion against computed colours.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "LogCapture.h"
#include "TempDir.h"
#include "base/HostClock.h"
#include "outputs/CameraExtension.h"
#include "outputs/VirtualCameraSinkClient.h"
#include "platform/virtualcam/FakeVirtualCameraBackend.h"
#include "platform/virtualcam/V4l2VirtualCameraBackend.h"
#include "platform/virtualcam/YuyvConverter.h"

namespace qm {
namespace {

// Copies one counter out under the state's lock, because the client may be changing it from its
// own queue. The member pointer lets one helper serve all the int fields.
int read(FakeVirtualCameraState& s, int FakeVirtualCameraState::*field) {
    std::lock_guard guard(s.lock);
    return s.*field;
}

// Holds the client with its fake device and clock. The order of the fields matters: the client is
// built from the state and the clock, so it stands after them and is destroyed before them.
class VirtualCameraSinkClientTest : public ::testing::Test {
  protected:
    void addNode(int index, std::string card) {
        std::lock_guard guard(state->lock);
        // The path follows from the index: 3 gives "/dev/video3".
        state->nodes.push_back({index, "/dev/video" + std::to_string(index), std::move(card)});
    }
    // Makes the chosen device call fail with this errno value until it is set back to 0.
    void setError(int FakeVirtualCameraState::*field, int error) {
        std::lock_guard guard(state->lock);
        (*state).*field = error;
    }
    // Sends one frame `seconds` after the previous one and waits for the queue.
    void feed(double seconds, int count = 1) {
        for (int i = 0; i < count; ++i) {
            // The clock moves before the send, so `count` frames cover count × seconds. Waiting
            // for the queue after each frame lets a test read the outcome at once.
            clock.advance(seconds);
            client.send(frame, clock.now());
            client.waitForQueue();
        }
    }
    bool anyLineContains(const std::string& text) {
        for (const auto& line : test::LogCapture::lines()) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    std::shared_ptr<FakeVirtualCameraState> state = std::make_shared<FakeVirtualCameraState>();
    ManualHostClock clock{1000};
    VirtualCameraSinkClient client{std::make_shared<FakeVirtualCameraBackend>(state), clock};
    // Not const: a test swaps in a frame of the wrong size to make the conversion fail.
    PixelBufferRef frame = PixelBuffer::create(CameraExtension::width, CameraExtension::height);
};

TEST_F(VirtualCameraSinkClientTest, WithoutADeviceSearchesEveryTwoSecondsAndDropsFrames) {
    feed(1.0 / 30, 150);  // five seconds
    // The first frame searches at once and the next searches follow two seconds apart, so five
    // seconds hold three, at about 0, 2 and 4 s.
    EXPECT_EQ(read(*state, &FakeVirtualCameraState::scans), 3);
    EXPECT_EQ(read(*state, &FakeVirtualCameraState::submitted), 0);
    EXPECT_FALSE(client.isConnected());
}

TEST_F(VirtualCameraSinkClientTest, TakesOnlyTheNodeNamedExactly) {
    test::LogCapture log;
    // The wanted name with more text behind it is another device and must not be taken.
    addNode(0, "Quillmarrow Camera");
    feed(0.1);
    EXPECT_FALSE(client.isConnected());
    addNode(3, "Quillmarrow");
    // Two seconds bring the next search, which finds the node added since the last one.
    feed(2.0);
    ASSERT_TRUE(client.isConnected());
    EXPECT_TRUE(log.contains("connected to Quillmarrow sink stream (device 3, stream 0)"));
    // The frame that triggers the connection is also delivered, not lost to the setup.
    EXPECT_EQ(read(*state, &FakeVirtualCameraState::submitted), 1);
    std::lock_guard guard(state->lock);
    EXPECT_EQ(state->format.width, 1920);
    EXPECT_EQ(state->format.height, 1080);
    EXPECT_EQ(state->framesPerSecond, 30);
}

TEST(VirtualCameraPresence, ReadsTheNodeNames) {
    struct Case {
        std::vector<std::string> names;
        bool present;
    };
    // A plain name has to match in full, while the extension's identifier counts even with other
    // text around it. An empty list means no device.
    const Case cases[] = {
        {{"Quillmarrow"}, true},
        {{"Integrated Camera", "Quillmarrow Camera"}, false},
        {{"loop com.fenwright.Quillmarrow.CameraExtension 1"}, true},
        {{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.empty() ? "none" : c.names.back());
        auto state = std::make_shared<FakeVirtualCameraState>();
        state->names = c.names;
        FakeVirtualCameraBackend backend(state);
        EXPECT_EQ(VirtualCameraSinkClient::isDevicePresent(backend), c.present);
        EXPECT_EQ(state->scans, 0) << "presence opens no node";
    }
}

TEST(V4l2VirtualCameraBackend, ReadsTheKernelsNodeNamesInNodeOrder) {
    test::TempDir sysfs;
    // Sorted as text, video10 would come before video2, so the expected order proves that the
    // numbers are compared. Entries that are not "video" plus a number are left out.
    for (auto [node, name] : {std::pair{"video10", "Quillmarrow"},
                              {"video2", "Integrated Camera"},
                              {"vbi0", "teletext"},
                              {"videoX", "not a node"}}) {
        std::filesystem::create_directories(sysfs / node);
        // The name ends with a newline, as in the kernel's files, and the expected names have
        // none, so the backend must strip it.
        std::ofstream(sysfs / node / "name") << name << "\n";
    }
    test::TempDir devices;  // no device files: nothing can be opened
    V4l2VirtualCameraBackend backend(sysfs.path(), devices.path());
    EXPECT_EQ(backend.deviceNames(),
              (std::vector<std::string>{"Integrated Camera", "Quillmarrow"}));
    EXPECT_TRUE(VirtualCameraSinkClient::isDevicePresent(backend));
    // Presence needs only the names, but a listed node must be opened, so the same backend reports
    // the device present and lists nothing.
    EXPECT_TRUE(backend.listNodes("Quillmarrow").empty());
}

TEST_F(VirtualCameraSinkClientTest, SetupFailuresAreLoggedAndRetriedAtTheNextAttempt) {
    addNode(1, "Quillmarrow");
    struct Case {
        int FakeVirtualCameraState::*field;
        int error;
        const char* line;
    };
    // One case for each step of the setup: setting the format, requesting buffers and starting the
    // stream.
    const Case cases[] = {
        {&FakeVirtualCameraState::formatError, EINVAL, "VIDIOC_S_FMT failed: 22"},
        {&FakeVirtualCameraState::requestError, ENOMEM, "VIDIOC_REQBUFS failed: 12"},
        {&FakeVirtualCameraState::startError, EIO, "VIDIOC_STREAMON failed: 5"},
    };
    // In each pass the attempt at 0 s fails. The error is then lifted, the frame at 1 s is too
    // early for a new attempt, and the one at 2 s connects.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        test::LogCapture log;
        setError(c.field, c.error);
        const int closes = read(*state, &FakeVirtualCameraState::closes);
        feed(2.0);
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_FALSE(client.isConnected());
        // The node was opened before the failing step, so giving up has to close it or each retry
        // would leave one more open.
        EXPECT_EQ(read(*state, &FakeVirtualCameraState::closes), closes + 1) << "the node closes";
        setError(c.field, 0);
        feed(1.0);
        EXPECT_FALSE(client.isConnected()) << "the next attempt waits for 2 s";
        feed(1.0);
        EXPECT_TRUE(client.isConnected());
        // Holding and resuming drops the connection, so the next case starts from an unconnected
        // client.
        client.closeAndHold();
        client.resume();
    }
}

TEST_F(VirtualCameraSinkClientTest, FullQueueDropsFramesSilentlyAndNeverBlocks) {
    test::LogCapture log;
    {
        std::lock_guard guard(state->lock);
        // Set before the first frame, because the client asks for its buffers when it connects.
        state->bufferCount = 2;
    }
    addNode(0, "Quillmarrow");
    // Frames 0.04 s apart are slower than 30 a second, so pacing drops none. Two fill the two
    // buffers and the third finds none free.
    feed(0.04, 3);
    EXPECT_EQ(read(*state, &FakeVirtualCameraState::submitted), 2);
    // A consumer that never frees a buffer: sends keep returning at once.
    for (int i = 0; i < 200; ++i) client.send(frame, clock.now());
    feed(0.04, 3);
    EXPECT_EQ(read(*state, &FakeVirtualCameraState::submitted), 2);
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("failed"), std::string::npos) << line;
    // Taking one frame frees one buffer, so exactly one more gets through.
    ASSERT_TRUE(state->consumeOne());
    feed(0.04);
    EXPECT_EQ(read(*state, &FakeVirtualCameraState::submitted), 3);
}

TEST_F(VirtualCameraSinkClientTest, SixtyHertzReachesTheDeviceAtThirty) {
    addNode(0, "Quillmarrow");
    for (int i = 0; i < 120; ++i) {  // two seconds
        feed(1.0 / 60);
        // Empties the queue each time so that only pacing can drop frames. The result is ignored,
        // as after a dropped frame there may be nothing to take.
        state->consumeOne();
    }
    // 120 frames at 1/60 s span two seconds, which is 60 frames at 30 a second. The tolerance of
    // one covers rounding at the edges.
    EXPECT_NEAR(read(*state, &FakeVirtualCameraState::submitted), 60, 1);
}

TEST_F(VirtualCameraSinkClientTest, VanishedNodeIsClosedAndFoundAgain) {
    addNode(0, "Quillmarrow");
    feed(0.04);
    ASSERT_TRUE(client.isConnected());
    struct Case {
        int FakeVirtualCameraState::*field;
        int error;
        const char* line;
        bool staysConnected;
    };
    // EINVAL spoils one frame but leaves the node in use. ENODEV and ENXIO mean that the device is
    // gone, so the client closes it whether queueing or taking back a buffer reported it.
    const Case cases[] = {
        {&FakeVirtualCameraState::submitError, EINVAL, "VIDIOC_QBUF failed: 22", true},
        {&FakeVirtualCameraState::submitError, ENODEV, "VIDIOC_QBUF failed: 19", false},
        {&FakeVirtualCameraState::takeError, ENXIO, "VIDIOC_DQBUF failed: 6", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        test::LogCapture log;
        setError(c.field, c.error);
        feed(0.04);
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_EQ(client.isConnected(), c.staysConnected);
        setError(c.field, 0);
        feed(2.0);
        EXPECT_TRUE(client.isConnected()) << "searched again";
    }
    // One open at the start and one after each of the two lost nodes. The EINVAL case opens
    // nothing.
    EXPECT_EQ(read(*state, &FakeVirtualCameraState::opens), 3);
}

TEST_F(VirtualCameraSinkClientTest, FailedHandOversGiveTheirBufferBack) {
    addNode(0, "Quillmarrow");
    feed(0.04);
    ASSERT_EQ(read(*state, &FakeVirtualCameraState::submitted), 1);
    // The first frame is taken out so that no buffer is in use when the cases begin.
    ASSERT_TRUE(state->consumeOne());
    struct Case {
        const char* name;
        std::function<void()> fail, mend;
    };
    // Keeps the full-size frame, which the second case needs to put back after replacing `frame`.
    const PixelBufferRef program = frame;
    const Case cases[] = {
        {"queueing refused", [&] { setError(&FakeVirtualCameraState::submitError, EINVAL); },
         [&] { setError(&FakeVirtualCameraState::submitError, 0); }},
        {"conversion failed", [&] { frame = PixelBuffer::create(64, 64); },
         [&] { frame = program; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int submitted = read(*state, &FakeVirtualCameraState::submitted);
        c.fail();
        // One failure more than there are buffers. If a failed frame kept its buffer, none would
        // be left and the mended frame below could not be delivered.
        feed(0.04, VirtualCameraSinkClient::kBufferCount + 1);
        EXPECT_EQ(read(*state, &FakeVirtualCameraState::submitted), submitted);
        c.mend();
        feed(0.04);
        EXPECT_EQ(read(*state, &FakeVirtualCameraState::submitted), submitted + 1)
            << "frames reach the device again";
        EXPECT_TRUE(client.isConnected());
        ASSERT_TRUE(state->consumeOne());
    }
}

TEST_F(VirtualCameraSinkClientTest, HeldClientClosesItsNodeUntilResumed) {
    addNode(0, "Quillmarrow");
    feed(0.04);
    client.closeAndHold();
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(read(*state, &FakeVirtualCameraState::closes), 1);
    // Each of these frames comes three seconds after the last, long enough for a search to be due,
    // so only the hold prevents one.
    feed(3.0, 2);
    EXPECT_EQ(read(*state, &FakeVirtualCameraState::opens), 1) << "no search while held";
    client.resume();
    feed(0.04);
    EXPECT_TRUE(client.isConnected());
}

// BT.601 limited range of an sRGB colour, as the format's colour fields name it.
std::array<double, 3> bt601(double r, double g, double b) {
    // The weights add up to 1, so white has a luma of 1 and black 0.
    const double y = 0.299 * r + 0.587 * g + 0.114 * b;
    // The divisors are 2 × (1 − 0.114) and 2 × (1 − 0.299), which bring the colour differences
    // into −0.5 to 0.5. Pure blue has y = 0.114, so U is 128 + 224 × 0.886 / 1.772 = 240, the top
    // of the range.
    return {16 + 219 * y, 128 + 224 * (b - y) / 1.772, 128 + 224 * (r - y) / 1.402};
}

TEST(YuyvConversion, TestCardMatchesTheNamedMatrixAndRange) {
    struct Bar {
        const char* name;
        std::uint8_t r, g, b;
    };
    const Bar bars[] = {{"black", 0, 0, 0},
                        {"white", 255, 255, 255},
                        {"red", 255, 0, 0},
                        {"green", 0, 255, 0},
                        {"blue", 0, 0, 255}};
    // Five bars of 384 pixels fill the 1920 exactly, so x / kBar stays within 0 to 4.
    constexpr int kWidth = 1920, kHeight = 1080, kBar = 384;
    auto card = PixelBuffer::create(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Bar& bar = bars[x / kBar];
            std::uint8_t* p = card->row(y) + x * 4;
            // The bytes of a pixel run blue, green, red, alpha. Swapping red and blue would show
            // up in those two bars.
            p[0] = bar.b, p[1] = bar.g, p[2] = bar.r, p[3] = 255;
        }
    }
    std::vector<std::uint8_t> yuyv(static_cast<std::size_t>(kWidth) * kHeight * 2);
    YuyvConverter converter(kWidth, kHeight);
    ASSERT_TRUE(converter.convert(*card, yuyv.data(), kWidth * 2));
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(bars[i].name);
        const auto want = bt601(bars[i].r / 255.0, bars[i].g / 255.0, bars[i].b / 255.0);
        // Takes the middle of each bar on row 540, away from edges where neighbouring colours
        // could mix. For the white bar that is pixel 384 + 192 = 576, at byte 1152 of the row. The
        // pixel number is even, so the pointer stands at the start of a Y0 U Y1 V group.
        const std::uint8_t* p = yuyv.data() + 540 * kWidth * 2 + (i * kBar + kBar / 2) * 2;
        EXPECT_NEAR(p[0], want[0], 2);  // Y0
        EXPECT_NEAR(p[1], want[1], 2);  // U
        EXPECT_NEAR(p[2], want[0], 2);  // Y1
        EXPECT_NEAR(p[3], want[2], 2);  // V
    }
    // The converter is tied to the size it was made with and reports another size by returning
    // false.
    auto small = PixelBuffer::create(64, 64);
    EXPECT_FALSE(converter.convert(*small, yuyv.data(), kWidth * 2)) << "another size is refused";
}

}  // namespace
}  // namespace qm
