#include <gtest/gtest.h>

#include "LockedManualMainQueue.h"
#include "control/presenter/AnnotationSource.h"
#include "control/presenter/PresenterEngine.h"
#include "platform/gpu/GpuContext.h"
#include "render/CompositorEngine.h"
#include "scene/StaticSource.h"

namespace qm {
namespace {

constexpr int kW = 1920, kH = 1080;

// Red top-left, green top-right, blue bottom-left, yellow bottom-right.
PixelBufferRef quadrants() {
    auto picture = PixelBuffer::create(kW, kH);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            std::uint8_t* p = picture->row(y) + x * 4;
            const bool right = x >= kW / 2, bottom = y >= kH / 2;
            p[0] = bottom && !right ? 255 : 0;                          // B
            p[1] = right ? 255 : 0;                                     // G
            p[2] = (!right && !bottom) || (right && bottom) ? 255 : 0;  // R
            p[3] = 255;
        }
    }
    return picture;
}

// B, G, R of the program frame at (x, y).
std::array<int, 3> bgr(const PixelBuffer& frame, int x, int y) {
    const std::uint8_t* p = frame.row(y) + x * 4;
    return {p[0], p[1], p[2]};
}

// The compositor on the GPU, drawing a still "display:1" with the presenter's hooks installed.
class PresenterCompositingTest : public ::testing::Test {
  protected:
    PresenterCompositingTest() {
        auto frameClock = std::make_unique<ManualFrameClock>();
        frameClock_ = frameClock.get();
        compositor_ =
            std::make_unique<CompositorEngine>(GpuContext::shared(), clock_, std::move(frameClock));
        compositor_->addSource(std::make_shared<StaticSource>("display:1", "Display", quadrants()));
        compositor_->addSource(ink_);
        engine_.setInkStore(ink_->store());
        engine_.setTarget("display:1", 1, "Display");
        compositor_->setPresenterTick([this](double now) { engine_.tick(now); });
        compositor_->setPresenterApply(
            [this](RenderPlan plan) { return engine_.apply(std::move(plan)); });
        compositor_->setProgramPlanProvider([this](double) { return RenderPlan{{target_}}; });
        target_.sourceID = "display:1";
        compositor_->start();
    }
    PixelBufferRef render(int ticks = 1) {
        for (int i = 0; i < ticks; ++i) {
            clock_.advance(1.0 / 60);
            frameClock_->tick(clock_.now());
        }
        auto frame = compositor_->programPixelBuffer();
        frame->waitUntilReady();
        return frame;
    }

    ManualHostClock clock_{100.0};
    test::LockedManualMainQueue timers_{clock_};
    ManualFrameClock* frameClock_ = nullptr;
    std::unique_ptr<CompositorEngine> compositor_;
    std::shared_ptr<AnnotationSource> ink_ = std::make_shared<AnnotationSource>(clock_, timers_);
    PresenterEngine engine_;
    RenderLayer target_;
};

TEST_F(PresenterCompositingTest, AZoomOfTwoShowsTheTopLeftQuadrantFillingTheLayer) {
    const auto before = render();
    EXPECT_EQ(bgr(*before, kW - 10, 10), (std::array<int, 3>{0, 255, 0}));  // green top-right
    engine_.punchIn({0.25, 0.25});
    const auto zoomed = render(90);  // the smoothing settles within 1.5 s
    for (const auto& [x, y] :
         {std::pair{10, 10}, {kW - 10, 10}, {10, kH - 10}, {kW - 10, kH - 10}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(bgr(*zoomed, x, y), (std::array<int, 3>{0, 0, 255}));  // all red
    }
}

TEST_F(PresenterCompositingTest, InkLiesOverTheTargetMovesWithItAndKeepsToItsCrop) {
    // A pen line across the middle of the presented frame, rendered by the annotation source.
    InkStroke line;
    line.color = {1, 1, 1};
    line.baseWidth = 0.02;
    line.points = {{0.0, 0.5, 1, 0}, {1.0, 0.5, 1, 0}};
    ink_->store()->beginStroke(line);
    ink_->store()->commitDraft(clock_.now());
    ink_->render();

    // The layer on the right half of the canvas.
    target_.center = {0.75, 0.5};
    target_.size = {0.5, 0.5};
    const auto frame = render();
    EXPECT_EQ(bgr(*frame, kW * 3 / 4, kH / 2), (std::array<int, 3>{255, 255, 255}));
    EXPECT_NE(bgr(*frame, kW / 4, kH / 2), (std::array<int, 3>{255, 255, 255}));

    // A crop of the top 40 %: the line lies outside it.
    target_.cropRect = {{0, 0}, {1, 0.4}};
    const auto cropped = render();
    for (int y = 0; y < kH; y += 4) {
        ASSERT_NE(bgr(*cropped, kW * 3 / 4, y), (std::array<int, 3>{255, 255, 255})) << y;
    }
}

}  // namespace
}  // namespace qm
