/*
 * Runs the model's sources against real back ends: an RTSP test camera, an X11 screen under Xvfb,
 * and web pages rendered for browser and overlay sources. A test adds a source through the
 * library, pumps the fixture until a frame or page arrives, then moves it on or off air or
 * restarts the model and checks capture, parking and saved records. The wall clock and the queue's
 * clock are advanced by hand where a step depends on time. The camera and screen tests skip
 * themselves when their tools are not installed.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <fstream>

#include "../sources/FakeAudioInputLister.h"
#include "AppModelFixture.h"
#include "ChildProcess.h"
#include "LoopbackHttpServer.h"
#include "RtspTestCamera.h"
#include "WaitUntil.h"
#include "XvfbServer.h"
#include "base/AppPaths.h"
#include "platform/capture/X11ScreenCaptureBackend.h"
#include "scene/SourcesStore.h"
#include "sources/AudioInputLister.h"
#include "sources/CaptureDeviceDiscovery.h"
#include "sources/OverlayStore.h"
#include "sources/ScreenCaptureSource.h"
#include "sources/WebBrowserSource.h"
#include "sources/WebOverlaySource.h"
#include "switcher/SwitcherEngine.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::AppModelFixture;

// Every file below `folder` whose bytes hold `text`.
std::vector<fs::path> filesHolding(const fs::path& folder, const std::string& text) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        // Read as raw bytes, so text inside a binary file is found as well.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        if (bytes.find(text) != std::string::npos) found.push_back(entry.path());
    }
    return found;
}

TEST(ModelSourcesIntegration, AnRTSPPasswordStaysInTheKeychainAndStillLogsInAfterARestart) {
    if (!test::RtspTestCamera::available())
        GTEST_SKIP() << "the test camera's GStreamer elements are not installed";
    test::ensureGuiApplication();
    // The camera demands a login, so a frame from it proves that the password was sent.
    test::RtspTestCamera camera({"--auth", "digest", "--user", "u", "--password", "secret"});
    ASSERT_TRUE(camera.start());
    AppModelFixture f;
    std::string id;
    {
        auto& model = f.build();
        id = model.library().addRTSPSource(camera.url("u:secret@"), "").value_or("");
        // The id keeps the user but drops the password: u:secret@ goes in, u@ comes out. This id
        // is what the layer below refers to, and so what the layout and the session save.
        ASSERT_EQ(id, "rtsp:" + camera.url("u@"));
        model.switcher().addLayer(LayerState(id));
        model.layouts().take(model.switcher(), TransitionKind::cut);
        model.layouts().saveCanvasAsLayout("Door camera", model.switcher());
        const auto source = model.library().sourceWithID(id);
        ASSERT_TRUE(f.pumpUntil([&] { return source->latestFrame().has_value(); }));
        model.sessions().saveSession();
        // The fixture and its data folder outlive the model, so destroying the model and building
        // another one stands for an app restart.
        f.model.reset();
        f.queue.runDue();
    }
    EXPECT_EQ(filesHolding(f.data.path(), "secret"), std::vector<fs::path>{});
    // Backs up the check above: the address was written to disk, so the absent password is not
    // just an absent save.
    EXPECT_FALSE(filesHolding(f.data.path(), "rtsp://u@127.0.0.1").empty());

    auto& model = f.build();
    for (const auto& saved : model.sourcesStore().saved())
        model.library().restoreSavedSource(saved);
    const auto source = model.library().sourceWithID(id);
    ASSERT_TRUE(source);
    // A frame here needs the password again, which the files on disk do not hold.
    EXPECT_TRUE(f.pumpUntil([&] { return source->latestFrame().has_value(); }));
    // No start should still be running when the fixture goes out of scope.
    ASSERT_TRUE(f.pumpUntil([&] { return model.library().startingIDs().empty(); }));
}

// The model over a real X11 screen: an off-air display capture stops its stream at the liveness
// pass and starts a new one when it comes back on air.
TEST(ModelSourcesIntegration, AnOffAirScreenCaptureStopsAndRestartsWhenBackOnAir) {
    if (!test::isInstalled("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    test::ensureGuiApplication();
    test::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.isRunning());
    X11ScreenCaptureBackend x11(xvfb.display());
    AppModelFixture f;
    // Set before build(). The X server and the backend are declared ahead of the fixture, so they
    // are destroyed after the model that uses them.
    f.screenBackend = &x11;
    f.build();
    auto& model = *f.model;

    test::FakeAudioInputLister audio;
    CaptureDeviceDiscovery discovery(audio, f.cameras, x11);
    const auto targets = discovery.fetchScreenTargets();
    ASSERT_TRUE(targets && !targets->displays.empty());
    const auto id =
        model.library().addScreenCaptureSource(DisplayCaptureTarget{targets->displays[0]});
    const auto screen =
        std::dynamic_pointer_cast<ScreenCaptureSource>(model.library().sourceWithID(id));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(f.pumpUntil([&] { return screen->isRunning() && screen->latestFrame(); }));

    // Seven seconds without being on air is enough for the pass below to park the capture.
    f.wall.advance(7);
    model.watchers().updateSourceLiveness();
    EXPECT_FALSE(screen->isRunning());
    EXPECT_TRUE(model.library().isSourceParked(id));
    // A frame from before the parking proves nothing, so the wait below asks for a later frame
    // time, which only the new stream can give.
    const double parkedAt = screen->lastFrameAt();

    model.switcher().addLayer(LayerState(id));
    ASSERT_TRUE(
        f.pumpUntil([&] { return screen->isRunning() && screen->lastFrameAt() > parkedAt; }));
    EXPECT_FALSE(model.library().isSourceParked(id));
    // Removed while the X server is still up, with the queue run once to finish whatever removal
    // posted.
    model.library().removeSource(screen);
    f.queue.runDue();
}

// A page of the loopback server through the model: added, captured at 15 frames a second on the
// model's queue, never parked, its address change saved.
TEST(ModelSourcesIntegration, ABrowserSourceShowsItsPageStaysUnparkedAndSavesANewAddress) {
    test::ensureGuiApplication();
    test::LoopbackHttpServer server;
    server.route("/green", "<body style=\"margin:0;background:#00ff00\"></body>");
    server.route("/blue", "<body style=\"margin:0;background:#0000ff\"></body>");
    AppModelFixture f;
    auto& model = f.build();
    const auto id = model.library().addBrowserSource(server.url("/green").toStdString());
    const auto browser = model.library().browserSourceWithID(id);
    ASSERT_TRUE(browser);
    // Packs the middle pixel as 0xRRGGBB. The bytes lie in blue, green, red order at four per
    // pixel, and the -1 before the first frame equals no colour.
    const auto centre = [&] {
        const auto buffer = browser->latestPixelBuffer();
        if (!buffer) return -1L;
        const std::uint8_t* p = buffer->row(buffer->height() / 2) + buffer->width() / 2 * 4;
        return (long(p[2]) << 16) | (long(p[1]) << 8) | p[0];
    };
    const auto pumpClockUntil = [&](const std::function<bool()>& done) {
        return f.pumpUntil([&] {
            // Each poll moves the queue on by one frame interval, so the capture timer comes due;
            // without it the page could load but would not be grabbed.
            f.queue.advance(1.0 / WebBrowserSource::kFPS);
            return done();
        });
    };
    ASSERT_TRUE(pumpClockUntil([&] { return centre() == 0x00ff00; }));
    EXPECT_EQ(model.library().browserSourceWithID(id)->browserHost().profileFolder(),
              applicationSupportDirectory() / "Browser");

    f.wall.advance(7);
    model.watchers().updateSourceLiveness();
    EXPECT_TRUE(browser->hasPage()) << "off air a web page keeps rendering";
    EXPECT_FALSE(model.library().isSourceParked(id));

    browser->navigate(server.url("/blue").toStdString());
    ASSERT_TRUE(pumpClockUntil([&] { return centre() == 0x0000ff; }));
    // navigate() must have updated the saved record under the unchanged id.
    const auto saved =
        std::find_if(model.sourcesStore().saved().begin(), model.sourcesStore().saved().end(),
                     [&](const SavedSource& s) { return s.id == id; });
    ASSERT_NE(saved, model.sourcesStore().saved().end());
    EXPECT_EQ(saved->browserURL, server.url("/blue").toStdString());
    // The display name is the host of the address.
    EXPECT_EQ(model.library().mediaNames().at(id), "127.0.0.1");
    model.library().removeSource(browser);
    f.queue.runDue();
}

const char kOverlayPage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<script id="qm-params" type="application/json">
[{"key":"title","label":"Title","type":"text","default":"Hello"}]
</script></head><body style="background:transparent"></body></html>
)";

// Width and height are fractions of the canvas, so 0.25 of 1920 is 480 pixels.
LayerState layerOf(const std::string& source, double width, double height) {
    LayerState layer(source);
    layer.size = {width, height};
    return layer;
}

// Each test starts with one overlay that is off air, has its page loaded and is no longer
// starting.
class ModelOverlaysIntegration : public testing::Test {
  protected:
    void SetUp() override {
        test::ensureGuiApplication();
        auto& model = f.build();
        item = *model.overlayStore().add("Lower third", kOverlayPage);
        model.library().addOverlaySource(item);
        // Added twice on purpose; the first test checks that this gives one source and one log
        // line.
        model.library().addOverlaySource(item);
        overlay = std::dynamic_pointer_cast<WebOverlaySource>(
            model.library().sourceWithID("overlay:" + item.id.toString()));
        ASSERT_TRUE(overlay);
        ASSERT_TRUE(f.pumpUntil(
            [&] { return overlay->hasPage() && f.model->library().startingIDs().empty(); }));
    }
    void TearDown() override {
        // gtest calls TearDown() even when SetUp() failed an assertion, so the overlay may be
        // null.
        if (overlay) f.model->library().removeSource(overlay);
        overlay.reset();
        f.queue.runDue();
    }
    // Shows the overlay on the main preview and the vertical preview with these layers, and
    // lets the page-size pause pass.
    QSizeF pageSizeFor(std::vector<LayerState> main, std::vector<LayerState> vertical = {}) {
        MixerScene mainScene, verticalScene;
        mainScene.layers = std::move(main);
        verticalScene.layers = std::move(vertical);
        f.model->switcher().loadSceneToPreview(mainScene);
        f.model->verticalSwitcher().loadSceneToPreview(verticalScene);
        f.queue.advance(0.3);
        return overlay->pageSize();
    }
    // Whether the overlay's snapshot timer is due `interval` after now.
    bool snapshotDueIn(double interval) {
        // Tasks are told apart by due time alone, with a small tolerance for the floating-point
        // sum.
        const double due = f.clock.now() + interval;
        const auto times = f.queue.dueTimes();
        return std::any_of(times.begin(), times.end(),
                           [&](double t) { return std::abs(t - due) < 1e-6; });
    }

    AppModelFixture f;
    OverlayItem item;
    std::shared_ptr<WebOverlaySource> overlay;
};

TEST_F(ModelOverlaysIntegration, AnOverlayIsAddedOnceAndSaved) {
    auto& model = *f.model;
    const auto& log = model.messageLog().lines();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Added overlay “Lower third” to the show."), 1);
    EXPECT_EQ(std::count_if(model.library().sources().begin(), model.library().sources().end(),
                            [&](const auto& s) { return s->id() == overlay->id(); }),
              1);
    ASSERT_EQ(model.sourcesStore().saved().size(), 1u);
    const auto& saved = model.sourcesStore().saved()[0];
    EXPECT_EQ(saved.kind, SavedSource::Kind::overlay);
    EXPECT_EQ(saved.name, "Lower third");
    EXPECT_EQ(saved.filePath, model.overlayStore().pageURL(item)->string());
    EXPECT_EQ(saved.overlayConfig, overlay->config());
    // Off air it already counts as parked while its page is still loaded; parkSource() is what
    // takes the page away.
    EXPECT_TRUE(model.library().isSourceParked(overlay->id()));

    // Parked off air: the page host goes, the last frame stays; on air it comes back.
    model.library().parkSource(*overlay);
    EXPECT_FALSE(overlay->hasPage());
    EXPECT_FALSE(overlay->pageHost());
    model.switcher().addLayer(LayerState(overlay->id()));
    f.queue.runDue();
    EXPECT_TRUE(overlay->hasPage());
}

TEST_F(ModelOverlaysIntegration, OffAirAnOverlayRendersTwiceASecondAndOnAirAtItsLiveRate) {
    EXPECT_FALSE(overlay->active());
    f.model->switcher().addLayer(LayerState(overlay->id()));
    f.queue.runDue();
    EXPECT_TRUE(overlay->active());
    // Going on air reschedules the snapshot from now at the live rate, and leaving the air puts it
    // back to the idle interval.
    EXPECT_TRUE(snapshotDueIn(1.0 / overlay->liveFPS()));
    f.model->switcher().loadSceneToPreview(MixerScene{});
    f.queue.runDue();
    EXPECT_FALSE(overlay->active());
    EXPECT_TRUE(snapshotDueIn(WebOverlaySource::kIdleInterval));
}

TEST_F(ModelOverlaysIntegration, PagesTakeTheLargestSizeTheyAreShownAt) {
    const auto& id = overlay->id();
    struct Case {
        const char* what;
        std::vector<LayerState> main, vertical;
        QSizeF page;
    };
    // The rows run in order on one page. 0.25 × 1920 by 0.25 × 1080 gives 480 × 270; 480.4 × 270.6
    // is less than a pixel away, so the page stays as it is; 19.2 × 10.8 is raised to 64 × 64. On
    // the 1080 × 1920 canvas 0.5 by 0.25 gives 540 × 480, and a page shown nowhere keeps that last
    // size.
    const std::vector<Case> cases{
        {"a quarter", {layerOf(id, 0.25, 0.25)}, {}, {480, 270}},
        {"a quarter and a half", {layerOf(id, 0.25, 0.25), layerOf(id, 0.5, 0.5)}, {}, {960, 540}},
        {"back to a quarter", {layerOf(id, 0.25, 0.25)}, {}, {480, 270}},
        {"within a pixel", {layerOf(id, 480.4 / 1920, 270.6 / 1080)}, {}, {480, 270}},
        {"tiny", {layerOf(id, 0.01, 0.01)}, {}, {64, 64}},
        {"larger on the 9:16 canvas",
         {layerOf(id, 0.01, 0.01)},
         {layerOf(id, 0.5, 0.25)},
         {540, 480}},
        {"not shown", {}, {}, {540, 480}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pageSizeFor(c.main, c.vertical), c.page);
    }
}

}  // namespace
}  // namespace qm
