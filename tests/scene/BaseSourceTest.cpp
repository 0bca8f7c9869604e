/*
 * Checks the slot in which BaseSource keeps its newest frame, first from one thread and then with
 * a publisher and three readers at once. TestSource only switches the running flag, so frames
 * enter solely through publish(), which works whether or not the source was started. Each picture
 * is stamped by numberedPicture() and read back by serialOf(), which lets a test tell exactly
 * which frame it got.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "base/ReferenceDate.h"
#include "scene/StaticSource.h"

namespace qm {
namespace {

class TestSource final : public BaseSource {
  public:
    TestSource() : BaseSource("test", "Test", SourceKind::camera) {}
    tl::expected<void, SourceError> start() override {
        setRunning(true);
        return {};
    }
    void stop() override { setRunning(false); }
};

// Each picture carries its own serial number in its first pixel, so a reader can tell a torn or
// freed picture from a whole one.
PixelBufferRef numberedPicture(std::uint32_t serial) {
    auto buffer = PixelBuffer::create(4, 4);
    // A pixel is four bytes, so the serial fills exactly the first one. Copying bytes avoids
    // reading the buffer through a pointer of another type.
    std::memcpy(buffer->data(), &serial, sizeof serial);
    return buffer;
}

std::uint32_t serialOf(const PixelBuffer& buffer) {
    std::uint32_t serial;
    std::memcpy(&serial, buffer.data(), sizeof serial);
    return serial;
}

TEST(BaseSource, SlotHoldsOnlyTheNewestFrameAndKeepsItAcrossStop) {
    TestSource source;
    EXPECT_FALSE(source.latestFrame());
    EXPECT_FALSE(source.latestPixelBuffer());
    EXPECT_EQ(source.lastFrameAt(), 0);
    EXPECT_FALSE(source.isRunning());

    // Taken before publishing, so it is a lower bound for the stamp.
    const double before = referenceDateNow();
    source.publish(Frame{numberedPicture(1), 0});
    const auto first = source.latestFrame();
    ASSERT_TRUE(first);
    const double firstStamp = source.lastFrameAt();
    EXPECT_GE(firstStamp, before);  // a frame with time zero still gets a wall-clock stamp

    source.publish(Frame{numberedPicture(2), 5.5});
    // The presentation time is kept as given, while lastFrameAt() reports when the frame was
    // published.
    EXPECT_EQ(serialOf(*source.latestFrame()->pixelBuffer), 2u);
    EXPECT_EQ(source.latestFrame()->presentationTime, 5.5);
    EXPECT_GE(source.lastFrameAt(), firstStamp);
    EXPECT_LE(source.lastFrameAt(), referenceDateNow());
    // The reader's copy stays valid after the slot moved on.
    EXPECT_EQ(serialOf(*first->pixelBuffer), 1u);

    ASSERT_TRUE(source.start());
    EXPECT_TRUE(source.isRunning());
    source.stop();
    EXPECT_FALSE(source.isRunning());
    EXPECT_EQ(serialOf(*source.latestPixelBuffer()), 2u);
    EXPECT_EQ(symbol(source.kind()), "camera");
}

TEST(BaseSource, ConcurrentPublishersAndReadersSeeWholeIncreasingFrames) {
    TestSource source;
    constexpr std::uint32_t kFrames = 20000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (std::uint32_t i = 1; i <= kFrames; ++i) source.publish(Frame{numberedPicture(i), 0});
        // Set after the last publish, this lets the readers leave their loops.
        done = true;
    });
    std::vector<std::thread> readers;
    std::atomic<int> regressions{0};
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&, r] {
            std::uint32_t last = 0;
            while (!done) {
                // Readers 0 and 2 go through latestFrame(), reader 1 through latestPixelBuffer().
                // The frame is fetched again after the null test and may be a newer one, which is
                // fine as long as a filled slot never becomes empty again.
                const PixelBufferRef picture =
                    r % 2 ? source.latestPixelBuffer()
                          : (source.latestFrame() ? source.latestFrame()->pixelBuffer : nullptr);
                if (!picture) continue;
                const std::uint32_t serial = serialOf(*picture);
                // An equal serial is allowed, since a reader can poll faster than frames arrive.
                // The count is atomic because all readers add to it.
                if (serial < last || serial > kFrames) ++regressions;
                last = serial;
                (void)source.lastFrameAt();
            }
        });
    }
    producer.join();
    for (auto& t : readers) t.join();
    EXPECT_EQ(regressions, 0);
    EXPECT_EQ(serialOf(*source.latestPixelBuffer()), kFrames);
}

TEST(SourceKind, Symbols) {
    // One entry for each kind, in the order of kAllSourceKinds: the loop takes its length from
    // that list, not from this table.
    const char* expected[] = {"camera", "display", "macwindow", "app.dashed",
                              "photo",  "film",    "network",   "video.badge.waveform",
                              "globe",  "safari"};
    for (std::size_t i = 0; i < kAllSourceKinds.size(); ++i)
        EXPECT_EQ(symbol(kAllSourceKinds[i]), expected[i]);
}

}  // namespace
}  // namespace qm
