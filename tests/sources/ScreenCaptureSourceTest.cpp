/*
 * Drives ScreenCaptureSource with a fake backend and a hand-operated main queue, so that streams,
 * frames, errors and the passing of time all come from the test. A source turns its target into a
 * filter and a configuration and hands both to the backend; the tests read them back from
 * lastStream(), then push frames or errors through that stream. An error puts a restart on the
 * queue, which runs when the test advances it by 3 seconds. The excluded window ids are static and
 * shared by all sources, so the fixture clears them after each test.
 */
#include <gtest/gtest.h>

#include "FakeScreenCaptureBackend.h"
#include "LockedManualMainQueue.h"
#include "LogCapture.h"
#include "WaitUntil.h"
#include "sources/ScreenCaptureSource.h"

namespace qm {
namespace {

// Written as 0xRRGGBB, the form that publishedRgb() returns.
constexpr std::uint32_t kRed = 0xff0000, kBlue = 0x0000ff;

CaptureDisplay display(std::uint32_t id, int width, int height) {
    return {id, 0, 0, width, height};
}
CaptureApplication application(std::string bundle, std::string name) {
    return {std::move(bundle), std::move(name), 4242};
}
using test::listedWindow;

class ScreenCaptureSourceTest : public ::testing::Test {
  protected:
    // The ids outlive the sources. Left in place, they would add exclusions to the display
    // captures of whichever test runs next in the process.
    void TearDown() override { ScreenCaptureSource::setExcludedWindowIDs({}); }

    std::unique_ptr<ScreenCaptureSource> makeSource(ScreenCaptureTarget target) {
        return std::make_unique<ScreenCaptureSource>(std::move(target), backend_, mainQueue_);
    }
    // Packs the first pixel of the latest frame, stored as B, G, R, A, into 0xRRGGBB: the bytes 00
    // 00 ff give 0xff0000. Without a frame it returns a value above 0xffffff, which no packed
    // colour can equal.
    std::uint32_t publishedRgb(const ScreenCaptureSource& source) {
        const auto frame = source.latestFrame();
        if (!frame) return 0xdeadbeef;
        const auto* p = frame->pixelBuffer->data();
        return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }

    test::FakeScreenCaptureBackend backend_;
    ManualHostClock clock_;
    // Members are built in declaration order, so the clock has to stay above the queue that is
    // constructed from it.
    test::LockedManualMainQueue mainQueue_{clock_};
};

TEST_F(ScreenCaptureSourceTest, TargetsGiveTheIdentifierNameAndKind) {
    const auto app = application("firefox-esr", "Firefox");
    struct Case {
        ScreenCaptureTarget target;
        std::string id, name;
        SourceKind kind;
    };
    // A window is named by its title; when there is none, by its application; and when that is
    // missing too, by the word "Window". Windows 77, 78 and 79 take these three steps in turn. The
    // identifier uses the window number and so does not depend on the title.
    const std::vector<Case> cases = {
        {DisplayCaptureTarget{display(69733248, 1920, 1080)}, "display:69733248",
         "Display 69733248", SourceKind::display},
        {WindowCaptureTarget{listedWindow(77, "Notes", 400, 300, app)}, "window:77", "Notes",
         SourceKind::window},
        {WindowCaptureTarget{listedWindow(78, std::nullopt, 400, 300, app)}, "window:78", "Firefox",
         SourceKind::window},
        {WindowCaptureTarget{listedWindow(79, std::nullopt, 400, 300)}, "window:79", "Window",
         SourceKind::window},
        {WindowCaptureTarget{listedWindow(80, "", 400, 300, app)}, "window:80", "",
         SourceKind::window},
        {ApplicationCaptureTarget{app, display(1, 1920, 1080)}, "app:firefox-esr", "Firefox",
         SourceKind::application},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto source = makeSource(c.target);
        EXPECT_EQ(source->id(), c.id);
        EXPECT_EQ(source->displayName(), c.name);
        EXPECT_EQ(source->kind(), c.kind);
        // Constructing a source starts nothing; that takes a call to start().
        EXPECT_FALSE(source->isRunning());
    }
}

TEST_F(ScreenCaptureSourceTest, CapturesAtTheTargetSizeReducedToTheQualityCap) {
    struct Case {
        ScreenCaptureTarget target;
        CaptureQuality quality;
        int width, height;
    };
    // Both sides shrink by the same factor until they fit the cap: 2560x1600 at 1080 lines is
    // scaled by 0.675 to 1728x1080. Smaller targets are not enlarged to the cap. The tall window
    // comes to about 64.95 pixels wide and is given 64, not 65, and the 1x1 window is raised to
    // 2x2.
    const std::vector<Case> cases = {
        {DisplayCaptureTarget{display(1, 5120, 2880)}, CaptureQuality::uhd4k, 3840, 2160},
        {DisplayCaptureTarget{display(1, 5120, 2880)}, CaptureQuality::hd720, 1280, 720},
        {DisplayCaptureTarget{display(1, 2560, 1600)}, CaptureQuality::hd1080, 1728, 1080},
        {DisplayCaptureTarget{display(1, 1440, 900)}, CaptureQuality::auto_, 1440, 900},
        {WindowCaptureTarget{listedWindow(5, "tall", 300.7, 5000.2)}, CaptureQuality::hd1080, 64,
         1080},
        {WindowCaptureTarget{listedWindow(6, "dot", 1, 1)}, CaptureQuality::hd1080, 2, 2},
        {ApplicationCaptureTarget{application("a", "A"), display(1, 3840, 2160)},
         CaptureQuality::hd1080, 1920, 1080},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(sourceIdentifier(c.target) + " " + std::string(rawValue(c.quality)));
        auto source = makeSource(c.target);
        // Set before start(), because the configuration is built from the quality when the stream
        // starts.
        source->setQuality(c.quality);
        ASSERT_TRUE(source->start());
        const auto& configuration = backend_.lastStream()->configuration;
        EXPECT_EQ(configuration.width, c.width);
        EXPECT_EQ(configuration.height, c.height);
        EXPECT_DOUBLE_EQ(configuration.minimumFrameInterval, 1.0 / 60);
        EXPECT_EQ(configuration.queueDepth, 5);
        EXPECT_TRUE(configuration.showsCursor);
    }
}

TEST_F(ScreenCaptureSourceTest, BuildsTheFilterOfItsTarget) {
    const auto app = application("gimp", "GIMP");
    backend_.content.windows = {listedWindow(7, "bar", 300, 60), listedWindow(8, "doc", 800, 600)};
    {
        // Runs before any id is excluded, so this display filter needs no window list from the
        // backend.
        auto source = makeSource(DisplayCaptureTarget{display(1, 1920, 1080)});
        ASSERT_TRUE(source->start());
        EXPECT_EQ(backend_.lastStream()->filter.kind, ContentFilter::Kind::display);
        EXPECT_TRUE(backend_.lastStream()->filter.excludedWindows.empty());
        EXPECT_EQ(backend_.contentRequests, 0);  // nothing to exclude: nothing asked
    }
    {
        // Window 7 is in the fake's content and 99 is not. Window 8 is listed without being
        // excluded, so it must not turn up in the filter.
        ScreenCaptureSource::setExcludedWindowIDs({7, 99});
        auto source = makeSource(DisplayCaptureTarget{display(1, 1920, 1080)});
        ASSERT_TRUE(source->start());
        // 99 is not listed (an override-redirect window): it is left out by its number.
        const auto& excluded = backend_.lastStream()->filter.excludedWindows;
        ASSERT_EQ(excluded.size(), 2u);
        EXPECT_EQ(excluded[0].windowID, 7u);
        // The title was not part of the exclusion list, which holds bare numbers; it shows that 7
        // was looked up in the backend's content.
        EXPECT_EQ(excluded[0].title, "bar");
        EXPECT_EQ(excluded[1].windowID, 99u);
        // Looking up exclusions asks for on-screen windows only, unlike the restart of an
        // application capture further down.
        EXPECT_EQ(backend_.contentRequestsOnScreenOnly.back(), true);
    }
    {
        auto source = makeSource(ApplicationCaptureTarget{app, display(2, 1280, 1024)});
        ASSERT_TRUE(source->start());
        const auto& filter = backend_.lastStream()->filter;
        EXPECT_EQ(filter.kind, ContentFilter::Kind::application);
        EXPECT_EQ(filter.application, app);
        EXPECT_EQ(filter.display.displayID, 2u);
    }
}

TEST_F(ScreenCaptureSourceTest, PublishesCompleteFramesOnlyAndStartsOnce) {
    auto source = makeSource(DisplayCaptureTarget{display(1, 640, 360)});
    ASSERT_TRUE(source->start());
    ASSERT_TRUE(source->start());  // already running: nothing happens
    // The second start() reports success without opening another stream, so the count stays at
    // one.
    EXPECT_EQ(backend_.startAttempts, 1);
    EXPECT_TRUE(source->isRunning());

    auto stream = backend_.lastStream();
    stream->deliver(kRed, CaptureFrameStatus::complete, 12.5);
    EXPECT_EQ(publishedRgb(*source), kRed);
    EXPECT_DOUBLE_EQ(source->latestFrame()->presentationTime, 12.5);
    EXPECT_EQ(source->latestFrame()->pixelBuffer->width(), 640);
    EXPECT_TRUE(source->latestFrame()->pixelBuffer->opaque());
    // Blue is sent with each of these other statuses. If one of them were published, the pixel
    // would change; red shows that the last complete frame is kept.
    for (auto status :
         {CaptureFrameStatus::idle, CaptureFrameStatus::blank, CaptureFrameStatus::suspended,
          CaptureFrameStatus::started, CaptureFrameStatus::stopped}) {
        stream->deliver(kBlue, status, 13.0);
    }
    EXPECT_EQ(publishedRgb(*source), kRed);

    source->stop();
    EXPECT_FALSE(source->isRunning());
    // The source counts as stopped as soon as stop() returns, but the stream may end a little
    // later, hence the wait.
    EXPECT_TRUE(test::waitUntil([&] { return stream->stopped.load(); }));
}

TEST_F(ScreenCaptureSourceTest, AStreamErrorRestartsOnceAfter3s) {
    test::LogCapture log;
    auto source = makeSource(DisplayCaptureTarget{display(3, 1920, 1080)});
    // The same display id with a new size, as after a change of resolution. The restart looks its
    // target up again by id.
    backend_.content.displays = {display(3, 2560, 1440)};
    ASSERT_TRUE(source->start());
    auto first = backend_.lastStream();
    first->fail("The display was disconnected.");
    first->fail("The display was disconnected.");
    EXPECT_TRUE(
        log.contains("ScreenCaptureSource 'display:3' stopped: The display was "
                     "disconnected. — scheduling restart"));
    EXPECT_EQ(mainQueue_.pendingCount(), 1u);  // two errors, one restart
    EXPECT_TRUE(source->isRunning());          // until the restart

    // 2.9 seconds are not enough and the further 0.1 completes the 3, which pins the delay from
    // both sides.
    mainQueue_.advance(2.9);
    EXPECT_EQ(backend_.startAttempts, 1);
    mainQueue_.advance(0.1);
    EXPECT_EQ(backend_.startAttempts, 2);
    EXPECT_TRUE(first->stopped);
    EXPECT_TRUE(source->isRunning());
    // The refreshed display replaced the old description.
    EXPECT_EQ(backend_.lastStream()->configuration.width, 1920);
    // A stream width of 1920 would fit the old display as well, so the stored target is what shows
    // that the new description was taken over.
    EXPECT_EQ(std::get<DisplayCaptureTarget>(source->target()).display.width, 2560);
    EXPECT_EQ(mainQueue_.pendingCount(), 0u);
}

TEST_F(ScreenCaptureSourceTest, AVanishedWindowIsTriedAgainEvery3sWithItsOldDescription) {
    test::LogCapture log;
    const auto original = listedWindow(41, "Slides", 1280, 720);
    auto source = makeSource(WindowCaptureTarget{original});
    ASSERT_TRUE(source->start());
    // Set before the stream fails, so that the restart which follows meets the error too.
    backend_.startError = CaptureError{"The window is no longer available."};
    backend_.lastStream()->fail("The window is no longer available.");

    // Attempt 1 was the start above; the retries come 3, 6 and 9 seconds after the failure. Each
    // failed one leaves exactly one successor on the queue, and the source no longer counts as
    // running.
    for (int attempt = 2; attempt <= 4; ++attempt) {
        mainQueue_.advance(3.0);
        EXPECT_EQ(backend_.startAttempts, attempt);
        EXPECT_EQ(mainQueue_.pendingCount(), 1u);
        EXPECT_FALSE(source->isRunning());
    }
    EXPECT_TRUE(
        log.contains("ScreenCaptureSource 'window:41' restart failed (The window is no "
                     "longer available.) — retrying"));
    // Failed restarts must leave the target intact, since the next retry needs its window id.
    EXPECT_EQ(std::get<WindowCaptureTarget>(source->target()).window, original);

    // With the error gone the next retry succeeds and schedules nothing more, which ends the
    // chain.
    backend_.startError.reset();
    mainQueue_.advance(3.0);
    EXPECT_TRUE(source->isRunning());
    EXPECT_EQ(mainQueue_.pendingCount(), 0u);
}

TEST_F(ScreenCaptureSourceTest, AnApplicationWhoseDisplayIsGoneMovesToTheFirstDisplay) {
    const auto app = application("obsidian", "Obsidian");
    auto source = makeSource(ApplicationCaptureTarget{app, display(9, 1920, 1080)});
    ASSERT_TRUE(source->start());
    // Display 9 is no longer listed, but the application is. The capture goes to the first display
    // in the list, 4, and both the stored target and the new filter must say so.
    backend_.content.displays = {display(4, 1280, 800), display(5, 1920, 1080)};
    backend_.content.applications = {app};
    source->restart();
    const auto& target = std::get<ApplicationCaptureTarget>(source->target());
    EXPECT_EQ(target.onDisplay.displayID, 4u);
    EXPECT_EQ(backend_.lastStream()->filter.display.displayID, 4u);
    EXPECT_EQ(backend_.contentRequestsOnScreenOnly.back(), false);  // all windows, not only shown
}

TEST_F(ScreenCaptureSourceTest, ARestartAskedForDuringARestartReturnsAtOnce) {
    auto source = makeSource(DisplayCaptureTarget{display(1, 800, 600)});
    ASSERT_TRUE(source->start());
    int nested = 0;
    // The hook calls restart() while the backend is still inside startCapture. It is installed
    // after the first start so that only the restart triggers it, and the counter keeps it from
    // recursing without end should the nested call get through.
    backend_.onStartCapture = [&] {
        if (nested++ == 0) source->restart();
    };
    source->restart();
    // One start and one restart; a nested restart that was carried out would make it three.
    EXPECT_EQ(backend_.startAttempts, 2);
    EXPECT_TRUE(source->isRunning());
}

TEST_F(ScreenCaptureSourceTest, StoppingCancelsARestartThatIsDue) {
    auto source = makeSource(DisplayCaptureTarget{display(1, 800, 600)});
    ASSERT_TRUE(source->start());
    backend_.lastStream()->fail("gone");
    source->stop();
    // Well past the 3 seconds, so a restart that survived stop() would have run by now and raised
    // the count.
    mainQueue_.advance(10);
    EXPECT_EQ(backend_.startAttempts, 1);
    EXPECT_FALSE(source->isRunning());
    // A later start works as usual and a later error restarts it again.
    ASSERT_TRUE(source->start());
    backend_.lastStream()->fail("gone");
    mainQueue_.advance(3);
    // Two starts and one restart. Since repeated errors share one restart, stop() must also clear
    // the pending one, or this second error could be taken for a repeat.
    EXPECT_EQ(backend_.startAttempts, 3);
}

TEST_F(ScreenCaptureSourceTest, HandsQualityAndExclusionChangesToTheRunningStream) {
    auto source = makeSource(DisplayCaptureTarget{display(1, 2560, 1440)});
    source->applyConfiguration();  // no stream yet: nothing to do
    source->refreshExclusions();
    ASSERT_TRUE(source->start());
    // Setting the quality just stores it; applyConfiguration() sends it on. The pair therefore
    // yields one update, with 2560x1440 reduced to 1280x720.
    source->setQuality(CaptureQuality::hd720);
    source->applyConfiguration();
    auto stream = backend_.lastStream();
    ASSERT_EQ(stream->configurationUpdates.size(), 1u);
    EXPECT_EQ(stream->configurationUpdates[0].width, 1280);

    backend_.content.displays = {display(1, 2560, 1440)};
    backend_.content.windows = {listedWindow(12, "presenter bar", 600, 80)};
    ScreenCaptureSource::setExcludedWindowIDs({12});
    source->refreshExclusions();
    // The new filter goes to the stream that is already running, so the capture is not interrupted
    // by a restart.
    ASSERT_EQ(stream->filterUpdates.size(), 1u);
    ASSERT_EQ(stream->filterUpdates[0].excludedWindows.size(), 1u);
    EXPECT_EQ(stream->filterUpdates[0].excludedWindows[0].windowID, 12u);

    // Window 12 is still on the exclusion list here and is also the one being captured; refreshing
    // must not send its stream a new filter.
    auto windowSource = makeSource(WindowCaptureTarget{listedWindow(12, "w", 200, 200)});
    ASSERT_TRUE(windowSource->start());
    windowSource->refreshExclusions();  // only display captures exclude windows
    EXPECT_TRUE(backend_.lastStream()->filterUpdates.empty());
}

}  // namespace
}  // namespace qm
