#include <cstdint>

#include "BuilderFixture.h"
#include "PixelProbe.h"
#include "sources/Text3DSource.h"

namespace qm {
namespace {

// A still 3D text with a tilt of its own, which comes back whenever a pose lapses or is released.
class BuilderPosesTest : public test::BuilderFixture {
  protected:
    void SetUp() override {
        BuilderFixture::SetUp();
        text = model().library().text3DSourceWithID(model().library().addText3DSource());
        ASSERT_TRUE(text);
        auto config = text->config();
        config.fontName = "Noto Sans";
        config.text = "QM";
        config.spinAxis = Text3DConfig::SpinAxis::none;
        config.tiltX = -20;
        config.tiltY = 35;
        text->setConfig(config);
        resting = frameAfter(0);
    }
    // The text's frame at a tick `seconds` later on the manual clock.
    std::uint64_t frameAfter(double seconds) {
        f.clock.advance(seconds);
        text->tick();
        return test::pixelChecksum(*text->latestPixelBuffer());
    }
    // A builder track of the text, turned 60° on its second stage, which is selected.
    Uuid addTurnedLayer() {
        const Uuid id = addLayer(text->id());
        controller->selectStage(track(0).stages[1].id);
        controller->setSelectedYaw(60);
        return id;
    }

    std::shared_ptr<Text3DSource> text;
    std::uint64_t resting = 0;
};

TEST_F(BuilderPosesTest, ScrubbedAndEditedTextStaysFrozen) {
    makeController();
    addTurnedLayer();
    const std::uint64_t staged = frameAfter(0);
    EXPECT_NE(staged, resting);
    EXPECT_EQ(frameAfter(1), staged);

    controller->scrubTo(0.5);
    const std::uint64_t scrubbed = frameAfter(0);
    EXPECT_NE(scrubbed, staged);
    EXPECT_NE(scrubbed, resting);
    EXPECT_EQ(frameAfter(1), scrubbed) << "the scrubbed pose lapsed";

    controller->endScrub();
    EXPECT_EQ(frameAfter(0), staged) << "Edit shows the selected stage's pose";
    EXPECT_EQ(frameAfter(1), staged) << "the stage's pose lapsed after Edit";
}

// A track that leaves the draft behind the builder's back still has its source let go.
TEST_F(BuilderPosesTest, ATrackRemovedFromOutsideIsReleased) {
    struct Case {
        const char* name;
        bool restaged;  // the studio raises a restage, else the tab disappears
    };
    for (const Case& c : {Case{"restage", true}, Case{"disappear", false}}) {
        SCOPED_TRACE(c.name);
        makeController();
        const Uuid id = addTurnedLayer();
        ASSERT_NE(frameAfter(1), resting);
        draft.removeTrack(id);
        if (c.restaged)
            draft.setRestageToken(draft.restageToken() + 1);
        else
            controller->disappear();
        EXPECT_EQ(frameAfter(1), resting);
        controller.reset();
    }
}

}  // namespace
}  // namespace qm
