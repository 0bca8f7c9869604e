/*
 * Builds deck audio tiles of different shapes over a live mixer engine and checks what they show
 * and what their controls change. The view() helper adds a tile to the fixture's deck and wraps it
 * in a shown DeckTileView; a test then casts the inner audio tile to its concrete type, works its
 * controls and reads the result back from the mixer. The constructor puts a microphone channel on
 * air first, since the channel tiles find it by id. Edit mode and targets that do not exist are
 * covered as cases where the controls must change nothing.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "DeckFixture.h"
#include "audio/AudioMixerEngine.h"
#include "audio/MonitorBus.h"
#include "ui/deck/AudioTiles.h"
#include "ui/deck/DeckTileView.h"
#include "ui/deck/StripButton.h"
#include "ui/deck/TileFace.h"
#include "ui/mixer/VerticalFader.h"

namespace qm {
namespace {

using Case = DeckAction::Case;
constexpr const char* kHeadphones = "monitor.headphones";

class AudioTilesTest : public ::testing::Test {
  protected:
    AudioTilesTest() { test::addOnAirMic(d.model()); }
    AudioMixerEngine& mixer() { return d.model().audioMixer(); }
    // Searches again on each call, so a check made after a click sees the channel's current state.
    // It throws because GoogleTest's ASSERT macros work only in functions that return void.
    const ChannelInfo& mic() {
        for (const auto& c : mixer().channels())
            if (c.id == "mic") return c;
        throw std::runtime_error("no mic");
    }
    std::unique_ptr<DeckTileView> view(DeckAction action, std::int64_t w, std::int64_t h,
                                       bool compact = false, bool editing = false) {
        // The callback sets the size in cells before addTile() returns the tile that the view is
        // built from.
        const DeckTile tile = d.addTile(action, [&](DeckTile& t) {
            t.cellW = w;
            t.cellH = h;
        });
        auto made = std::make_unique<DeckTileView>(
            d.services(), tile, tileLook(d.model().deck().deckView(), tile), editing, compact);
        // A cell takes 72 pixels and the tile gives up 8 of them as a gap, so a 2 x 4 tile is 136
        // by 280. The sizes must agree with the cells, and the view must be shown for isVisible()
        // to mean anything.
        made->resize(int(w) * 72 - 8, int(h) * 72 - 8);
        made->show();
        return made;
    }
    // The qualified call sets the raw integer position through the base class, which emits the
    // same valueChanged signal as a drag.
    static void move(QSlider& slider, int position) { slider.QSlider::setValue(position); }
    test::DeckFixture d;
};

TEST_F(AudioTilesTest, TheShapeDecidesWhatEachAudioTileShows) {
    struct Shape {
        const char* name;
        DeckAction action;
        std::int64_t w, h;
        bool compact;
        bool icon, label, scale, routes;
        int inset;
    };
    const auto fader = DeckAction::withText(Case::channelFader, "mic");
    const auto strip = DeckAction::withText(Case::channelStrip, "mic");
    // Height and width count separately. A strip gets routes from three rows up, and the scale
    // only at 2 x 4 when not compact. A one-row fader takes the tight inset of 4 even though the
    // compact flag is off.
    const std::vector<Shape> shapes = {
        {"1 x 1 fader: compact", fader, 1, 1, false, false, false, false, false, 4},
        {"2 x 1 fader: compact", fader, 2, 1, false, false, false, false, false, 4},
        {"2 x 2 fader: icon and name", fader, 2, 2, false, true, true, false, false, 8},
        {"1 x 4 strip: no scale", strip, 1, 4, false, false, false, false, true, 8},
        {"2 x 4 strip: scale and routes", strip, 2, 4, false, false, false, true, true, 8},
        {"compact 2 x 4 strip: no scale", strip, 2, 4, true, false, false, false, true, 4},
        {"2 x 2 strip: no routes", strip, 2, 2, false, false, false, false, false, 8},
        {"2 x 3 strip: routes", strip, 2, 3, false, false, false, false, true, 8},
    };
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.name);
        auto v = view(s.action, s.w, s.h, s.compact);
        ASSERT_TRUE(v->audioTile());
        EXPECT_EQ(static_cast<AudioTileFrame*>(v->audioTile())->column()->contentsMargins().left(),
                  s.inset);
        // An icon, name or scale that does not fit is never created, so its pointer is null. The
        // routes exist in either case and are merely hidden, hence the visibility check.
        if (auto* f = qobject_cast<FaderTile*>(v->audioTile())) {
            EXPECT_EQ(f->icon() != nullptr, s.icon);
            EXPECT_EQ(f->name() != nullptr, s.label);
        } else {
            auto* c = qobject_cast<DeckChannelStrip*>(v->audioTile());
            ASSERT_TRUE(c);
            EXPECT_EQ(c->scale() != nullptr, s.scale);
            EXPECT_EQ(c->routes()->isVisible(), s.routes);
        }
    }
}

TEST_F(AudioTilesTest, TheStripsControlsWriteThroughTheEngineExceptInEditMode) {
    auto v = view(DeckAction::withText(Case::channelStrip, "mic"), 2, 4);
    auto* strip = qobject_cast<DeckChannelStrip*>(v->audioTile());
    ASSERT_TRUE(strip);
    // Clears the cue first so that the click has a known state to flip. Button 1 is the cue,
    // button 3 is afv and button 0 is air.
    mixer().setCue(false, "mic");
    QTest::mouseClick(strip->route(1), Qt::LeftButton);
    EXPECT_TRUE(mic().cue);
    EXPECT_TRUE(strip->route(1)->isOn());
    const bool afv = mic().afv;
    QTest::mouseClick(strip->route(3), Qt::LeftButton);
    EXPECT_EQ(mic().afv, !afv);
    move(strip->fader(), strip->fader().maximum());
    EXPECT_FLOAT_EQ(mic().level, 2.0f);

    // The microphone started on air, so a click that got through would take it off. In edit mode
    // it stays on and the fader is disabled.
    v->setEditing(true);
    QTest::mouseClick(strip->route(0), Qt::LeftButton);
    EXPECT_TRUE(mic().air);
    EXPECT_FALSE(strip->fader().isEnabled());
}

TEST_F(AudioTilesTest, TheProgramStripDrivesTheMasterGainAndMute) {
    int masterChanges = 0;
    auto previous = mixer().onMasterChanged;
    // Calls the earlier handler too, so that whatever already listens, such as the tile, still
    // gets its updates. It is put back at the end because this lambda refers to local variables.
    mixer().onMasterChanged = [&] {
        ++masterChanges;
        if (previous) previous();
    };
    auto v = view(DeckAction::withText(Case::masterStrip, "program"), 1, 4);
    auto* master = qobject_cast<DeckMasterStrip*>(v->audioTile());
    ASSERT_TRUE(master);
    move(master->fader(), master->fader().maximum());
    EXPECT_FLOAT_EQ(mixer().programMasterGain(), 2.0f);
    // One fader move must give exactly one notification; an echo from the tile's own refresh would
    // make it two.
    EXPECT_EQ(masterChanges, 1);
    QTest::mouseClick(&master->mute(), Qt::LeftButton);
    EXPECT_TRUE(mixer().programMuted());
    EXPECT_EQ(master->mute().text(), "MUTED");
    v->setEditing(true);
    // The program is already muted, so this click would unmute it if edit mode let it through.
    QTest::mouseClick(&master->mute(), Qt::LeftButton);
    EXPECT_TRUE(mixer().programMuted());
    mixer().onMasterChanged = previous;
}

TEST_F(AudioTilesTest, AMonitorStripMutesItsBusAndAGoneOneIgnoresItsControls) {
    auto v = view(DeckAction::withText(Case::masterStrip, kHeadphones), 1, 4);
    auto* master = qobject_cast<DeckMasterStrip*>(v->audioTile());
    ASSERT_TRUE(master);
    MonitorBus* bus = mixer().monitorBus(kHeadphones);
    ASSERT_TRUE(bus);
    // Muting brings the volume to 0 but leaves the gain alone, so unmuting returns to 0.7 and not
    // to a default.
    mixer().setMonitorGain(kHeadphones, 0.7f);
    QTest::mouseClick(&master->mute(), Qt::LeftButton);
    EXPECT_TRUE(bus->muted);
    EXPECT_EQ(bus->volume(), 0.0f);
    QTest::mouseClick(&master->mute(), Qt::LeftButton);
    EXPECT_FLOAT_EQ(bus->volume(), 0.7f);

    // Built directly for an id that has no bus. It falls back to unmuted and a gain of 1.0, and
    // neither the click nor the fader move changes its text or reaches the real headphones bus,
    // which stays at 0.7.
    DeckMasterStrip gone(mixer(), "monitor.removed",
                         tileLook(d.model().deck().deckView(), v->tile()), false, false);
    EXPECT_EQ(gone.mute().text(), "MUTE");
    EXPECT_FLOAT_EQ(gone.fader().positionValue(), 1.0f);
    QTest::mouseClick(&gone.mute(), Qt::LeftButton);
    move(gone.fader(), 0);
    EXPECT_EQ(gone.mute().text(), "MUTE");
    EXPECT_FLOAT_EQ(bus->gain, 0.7f);
}

TEST_F(AudioTilesTest, AMissingChannelDrawsTheOrdinaryMissingTile) {
    // The view is still created for an unknown channel, but it holds an ordinary face in place of
    // an audio tile, and the tooltip tells the user what to do.
    auto v = view(DeckAction::withText(Case::channelStrip, "gone"), 2, 4);
    EXPECT_FALSE(v->audioTile());
    ASSERT_TRUE(v->face());
    EXPECT_EQ(v->face()->toolTip(), "Target no longer exists — remove this tile");
}

}  // namespace
}  // namespace qm
