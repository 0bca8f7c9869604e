/*
 * Checks that NaN and the infinities, which JSON cannot express, do not stop saved data from being
 * read back. Session, source and scene records are filled with such numbers, dumped to text,
 * parsed and decoded again. On the way a bad number becomes the field's default or an unset
 * optional. SourcesStore acts earlier, at the edit: it refuses the new trim and keeps the previous
 * one.
 */
#include <gtest/gtest.h>

#include <limits>

#include "TempDir.h"
#include "base/JsonCoding.h"
#include "scene/FiniteValues.h"
#include "scene/MixerScene.h"
#include "scene/SessionState.h"
#include "scene/SourcesStore.h"

namespace qm {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NonFiniteValues, SessionAndSavedSourceRecordsReadBackWhole) {
    for (const double bad : {kNaN, kInf, -kInf}) {
        SCOPED_TRACE(bad);
        SessionState session;
        session.duration = bad;
        // The trip goes through text on purpose: the JSON library holds a NaN in memory but dumps
        // it as null, and a session does not decode with a null duration. The encoder therefore
        // has to replace the value before dump().
        const auto readSession = Json::parse(Json(session).dump()).get<SessionState>();
        EXPECT_EQ(readSession.duration, SessionState{}.duration);

        SavedSource clip;
        clip.id = "clip";
        clip.kind = SavedSource::Kind::clip;
        clip.name = "Clip";
        clip.trimStart = bad;
        clip.trimEnd = bad;
        const auto readClip = Json::parse(Json(clip).dump()).get<SavedSource>();
        EXPECT_FALSE(readClip.trimStart);
        EXPECT_FALSE(readClip.trimEnd);
        EXPECT_EQ(readClip.name, "Clip");
    }
}

TEST(NonFiniteValues, TrimEditsKeepTheOldValue) {
    test::ScopedDataDir data;
    SourcesStore store;
    SavedSource clip;
    clip.id = "clip";
    clip.kind = SavedSource::Kind::clip;
    clip.name = "Clip";
    store.upsert(clip);
    store.setTrim("clip", 1.5, 4.0);
    for (const double bad : {kNaN, kInf, -kInf}) {
        // Each call pairs one bad bound with a good one, and the good one must not be applied
        // alone: trimEnd would become 3.0, or trimStart 1.0.
        store.setTrim("clip", bad, 3.0);
        store.setTrim("clip", 1.0, bad);
        EXPECT_EQ(store.saved().at(0).trimStart, 1.5);
        EXPECT_EQ(store.saved().at(0).trimEnd, 4.0);
    }
}

// A stray infinity or NaN must neither make the file unwritable nor make what is written
// unreadable (a null in a required colour component would fail the whole scene).
TEST(NonFiniteValues, EncodingWritesDefaultsAndTheResultReadsBack) {
    LayerState layer("s");
    layer.center = {kNaN, 0.25};
    layer.rotation = float(kInf);
    layer.keyColor.g = float(kNaN);
    layer.corners.topLeft = float(-kInf);
    layer.cornerPin = CornerPin{{0, 0}, {kInf, 0}, {0, 1}, {1, 1}};
    layer.maskPolygons = {{{0, 0}, {kNaN, 1}, {1, 1}}};
    layer.animation.speed = kNaN;
    layer.animation.enterAt = kInf;
    VideoFilterConfig filter = VideoFilterConfig::make(VideoFilterKind::exposure);
    filter.params["ev"] = kNaN;
    layer.videoFilters = {filter};

    MixerScene scene;
    scene.layers = {layer};
    // The same layer goes into the vertical list, so the isFinite() check on the decoded scene
    // covers that path too.
    scene.verticalLayers = std::vector{layer};
    scene.audio.channels["mic"] = ChannelSetting{float(kInf), true};
    scene.transition = SceneTransition{"slide", std::nullopt, kNaN};
    EXPECT_FALSE(isFinite(scene));

    const std::string text = Json(scene).dump();
    // The only nulls are the ungrouped layers' group ids.
    std::string withoutGroups = text;
    // 14 is the length of the searched text: 9 characters for the quoted key, 1 for the colon, 4
    // for null. It must change along with the pattern, or the erase would cut into neighbouring
    // text.
    for (auto at = withoutGroups.find(R"("groupID":null)"); at != std::string::npos;
         at = withoutGroups.find(R"("groupID":null)"))
        withoutGroups.erase(at, 14);
    EXPECT_EQ(withoutGroups.find("null"), std::string::npos) << text;
    const MixerScene read = Json::parse(text).get<MixerScene>();
    EXPECT_TRUE(isFinite(read));
    const LayerState& back = read.layers.at(0);
    const LayerState defaults("s");
    // Center and key colour are compared whole with the defaults, though just one component of
    // each was bad.
    EXPECT_EQ(back.center, defaults.center);
    EXPECT_EQ(back.rotation, defaults.rotation);
    EXPECT_EQ(back.keyColor, defaults.keyColor);
    EXPECT_EQ(back.corners, defaults.corners);
    // One infinite coordinate unsets the whole corner pin, while a mask polygon loses just the bad
    // vertex: three points go in and two come back.
    EXPECT_FALSE(back.cornerPin);
    EXPECT_EQ(back.maskPolygons, (std::vector<MaskPolygon>{{{0, 0}, {1, 1}}}));
    EXPECT_EQ(back.animation.speed, 1);
    EXPECT_FALSE(back.animation.enterAt);
    EXPECT_EQ(back.videoFilters.at(0).resolvedParams().at("ev"), 0);
    EXPECT_EQ(read.audio.channels.at("mic"), (ChannelSetting{1, true}));
    EXPECT_EQ(read.transition->duration, 0.5);
    // Finite fields are kept as they were.
    EXPECT_EQ(back.id, layer.id);
}

}  // namespace
}  // namespace qm
