/*
 * Plays a long custom transition on Program and compares checksums of the text's picture before
 * and during it, so a difference shows that the track turned it.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "AppModelFixture.h"
#include "PixelProbe.h"
#include "sources/Text3DSource.h"
#include "switcher/CustomTransition.h"
#include "switcher/SwitcherEngine.h"

namespace qm {
namespace {

using test::AppModelFixture;

// The studio's own switchers find the live sources a custom transition names: a turning track
// poses the 3D text while Program plays it.
TEST(AppModelCustomTransitions, ATurningTrackPosesTheThreeDTextOnProgram) {
    AppModelFixture f;
    f.build();
    AppModel& model = *f.model;
    auto text = model.library().text3DSourceWithID(model.library().addText3DSource());
    ASSERT_TRUE(text);
    auto config = text->config();
    config.text = "QM";
    // Without a spin of its own the text stands still, so the resting checksum is a fair baseline.
    config.spinAxis = Text3DConfig::SpinAxis::none;
    text->setConfig(config);
    const auto frame = [&] {
        f.queue.runDue();
        text->tick();
        return test::pixelChecksum(*text->latestPixelBuffer());
    };
    const std::uint64_t resting = frame();

    LayerState layer(text->id());
    layer.center = {0.5, 0.5};
    layer.size = {0.5, 0.5};
    TransitionTrack track;
    track.sourceID = text->id();
    // Both keyframes hold the same layer and only the angle goes from 0 to 80, which rules out
    // movement or scaling as the cause.
    track.keyframes = {{0, layer, 0, 0}, {1, layer, 80, 0}};
    CustomTransition turn;
    turn.duration = 10;
    turn.tracks = {track};
    model.switcher().takeCustom(turn);
    for (int i = 0; i < 60; ++i) f.tick();
    // If the transition had already ended, the text could be back at rest and the comparison would
    // mean nothing.
    ASSERT_TRUE(model.switcher().isTransitioning());
    EXPECT_NE(frame(), resting) << "the transition did not turn the text";
}

}  // namespace
}  // namespace qm
