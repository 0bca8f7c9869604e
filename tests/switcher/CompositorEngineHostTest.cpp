/*
 * Runs real switchers against a real compositor engine through the host, and reads back rendered
 * pixels. A manual clock, queue and frame clock replace real time, so a canvas is drawn when the
 * test ticks. A scene set on the main switcher reaches the engine through the attached host and
 * shows in the next ticked frame.
 */
#include <gtest/gtest.h>

#include "platform/gpu/GpuContext.h"
#include "render/FrameClock.h"
#include "scene/StaticSource.h"
#include "switcher/CompositorEngineHost.h"
#include "switcher/SwitcherEngine.h"

namespace qm {
namespace {

PixelBufferRef picture(int width, int height) {
    auto buffer = PixelBuffer::create(width, height);
    buffer->fill(255, 255, 255, 255);
    return buffer;
}

// Blue, green, red and alpha of the pixel at the centre of a rendered canvas.
std::array<int, 4> centrePixel(const PixelBufferRef& buffer) {
    // Rendering must have finished before the bytes are read. `row` gives the start of a line, and
    // each pixel takes 4 bytes.
    buffer->waitUntilReady();
    const std::uint8_t* p = buffer->row(buffer->height() / 2) + 4 * (buffer->width() / 2);
    return {p[0], p[1], p[2], p[3]};
}

TEST(CompositorEngineHost, SwitchersDriveTheEnginesCanvases) {
    ManualHostClock clock{100};
    ManualMainQueue queue{clock};
    auto frameClock = std::make_unique<ManualFrameClock>();
    // Ownership moves into the engine on the next line, so this pointer is valid only while the
    // engine lives.
    ManualFrameClock* ticks = frameClock.get();
    CompositorEngine engine(GpuContext::shared(), clock, std::move(frameClock));
    engine.addSource(std::make_shared<StaticSource>("white", "White", picture(64, 48)));
    auto host = std::make_shared<CompositorEngineHost>(engine);

    SwitcherEngine main(SwitcherEngine::Role::main, clock, queue);
    main.setEngine(host);
    main.attach();
    EXPECT_EQ(main.canvasSize(), (Size{1920, 1080}));
    MixerScene program;
    program.layers = {LayerState("white")};
    main.setScene(program, false);

    // The 4:3 source fits a full-canvas box as 0.75 of its width.
    LayerState fitted = main.fillEquivalentLayer(program.layers[0]);
    // A 4:3 picture in a 16:9 canvas covers (4/3) / (16/9) = 0.75 of the width at full height.
    EXPECT_FLOAT_EQ(fitted.size.width, 0.75f);
    EXPECT_TRUE(fitted.fill);

    SwitcherEngine vertical(SwitcherEngine::Role::vertical, clock, queue);
    vertical.setEngine(host);
    vertical.attach();
    EXPECT_EQ(vertical.canvasSize(), (Size{1080, 1920}));

    auto previewMonitor = engine.watchCanvas(EngineCanvas::preview);
    previewMonitor->setShownSize(1920, 1080);
    engine.start();
    clock.advance(0.1);
    ticks->tick(clock.now());
    ASSERT_TRUE(engine.programPixelBuffer());
    EXPECT_EQ(centrePixel(engine.programPixelBuffer()), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_FALSE(engine.previewPixelBuffer());  // Preview is still empty

    // The second argument selects Preview. The buffer appears only after another tick.
    main.setScene(program, true);
    clock.advance(0.1);
    ticks->tick(clock.now());
    ASSERT_TRUE(engine.previewPixelBuffer());
    EXPECT_EQ(centrePixel(engine.previewPixelBuffer()), (std::array<int, 4>{255, 255, 255, 255}));
}

}  // namespace
}  // namespace qm
