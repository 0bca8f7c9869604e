#include <gtest/gtest.h>

#include <cstdint>

#include "AppModelFixture.h"
#include "sources/Text3DSource.h"
#include "switcher/CustomTransition.h"
#include "switcher/SwitcherEngine.h"

namespace qm {
namespace {

using test::AppModelFixture;

std::uint64_t checksum(const PixelBuffer& buffer) {
    buffer.waitUntilReady();
    std::uint64_t hash = 1469598103934665603ull;
    for (int y = 0; y < buffer.height(); ++y) {
        const std::uint8_t* row = buffer.row(y);
        for (int i = 0; i < buffer.width() * 4; ++i) hash = (hash ^ row[i]) * 1099511628211ull;
    }
    return hash;
}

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
    config.spinAxis = Text3DConfig::SpinAxis::none;
    text->setConfig(config);
    const auto frame = [&] {
        f.queue.runDue();
        text->tick();
        return checksum(*text->latestPixelBuffer());
    };
    const std::uint64_t resting = frame();

    LayerState layer(text->id());
    layer.center = {0.5, 0.5};
    layer.size = {0.5, 0.5};
    TransitionTrack track;
    track.sourceID = text->id();
    track.keyframes = {{0, layer, 0, 0}, {1, layer, 80, 0}};
    CustomTransition turn;
    turn.duration = 10;
    turn.tracks = {track};
    model.switcher().takeCustom(turn);
    for (int i = 0; i < 60; ++i) f.tick();
    ASSERT_TRUE(model.switcher().isTransitioning());
    EXPECT_NE(frame(), resting) << "the transition did not turn the text";
}

}  // namespace
}  // namespace qm
