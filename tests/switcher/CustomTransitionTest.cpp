/*
 * Covers reading and writing custom transitions as JSON, and the store that keeps them in a file.
 * Older record shapes are converted to tracks and sounds while decoding, and only the current
 * shape is written back. The store tests use a temporary data directory and open a second store on
 * the same file to see what was really saved. Decoding is strict, and one failing record costs the
 * whole list, which is why the store has to write values that it can read again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "TempDir.h"
#include "base/AppPaths.h"
#include "switcher/TransitionStore.h"

namespace qm {
namespace {

using test::readFile;
using test::ScopedDataDir;
using test::testDataDir;
using test::writeFile;

// The whole array is decoded in one go, so a single bad record throws for the entire fixture.
std::vector<CustomTransition> decodeFixture(const std::string& name) {
    return Json::parse(readFile(testDataDir() / name)).get<std::vector<CustomTransition>>();
}

TEST(CustomTransitionJson, LegacyKeyframesFormBecomesOneTrackWithDefaults) {
    const auto all = decodeFixture("legacy-keyframes.json");
    ASSERT_EQ(all.size(), 1u);
    const auto& t = all[0];
    EXPECT_EQ(t.name, "Transition");
    EXPECT_EQ(t.duration, 0.8);
    EXPECT_EQ(t.cutPoint, 0.5);
    EXPECT_FALSE(t.holdPoint);
    EXPECT_TRUE(t.sounds.empty());
    ASSERT_EQ(t.tracks.size(), 1u);
    EXPECT_EQ(t.tracks[0].sourceID, "logo");
    ASSERT_EQ(t.tracks[0].keyframes.size(), 2u);
    EXPECT_EQ(t.tracks[0].keyframes[1].yawDeg, 90);
    // The old form is turned into a track, which needs an id of its own.
    EXPECT_FALSE(t.tracks[0].id.isNull());
}

TEST(CustomTransitionJson, LegacyStartEndAndSoundID) {
    const auto all = decodeFixture("legacy-start-end.json");
    ASSERT_EQ(all.size(), 2u);
    const auto& wipe = all[0];
    EXPECT_EQ(wipe.name, "Wipe");
    EXPECT_EQ(wipe.holdPoint, 0.5);
    ASSERT_EQ(wipe.tracks.size(), 1u);
    // The old start and end states become keyframes at times 0 and 1, without any rotation.
    const auto& keys = wipe.tracks[0].keyframes;
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].time, 0);
    EXPECT_EQ(keys[0].state.center.x, 0);
    EXPECT_EQ(keys[1].time, 1);
    EXPECT_EQ(keys[1].state.center.x, 1);
    EXPECT_EQ(keys[1].yawDeg, 0);
    // The single old sound id becomes one sound entry at full gain with no delay.
    ASSERT_EQ(wipe.sounds.size(), 1u);
    EXPECT_EQ(wipe.sounds[0].soundID.toString(), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_EQ(wipe.sounds[0].gain, 1);
    EXPECT_EQ(wipe.sounds[0].delay, 0);

    // The second record yields a single keyframe at time 1; none is made up for time 0.
    ASSERT_EQ(all[1].tracks.size(), 1u);
    ASSERT_EQ(all[1].tracks[0].keyframes.size(), 1u);
    EXPECT_EQ(all[1].tracks[0].keyframes[0].time, 1);
}

// When a record holds both current and old keys the current ones win, so old data cannot add a
// second track or a sound.
TEST(CustomTransitionJson, CurrentKeysHideLegacyOnesAndRoundTrip) {
    const auto all = decodeFixture("current.json");
    ASSERT_EQ(all.size(), 1u);
    const auto& t = all[0];
    ASSERT_EQ(t.tracks.size(), 1u);
    EXPECT_EQ(t.tracks[0].sourceID, "clip");
    EXPECT_TRUE(t.sounds.empty());

    // Converted records are written without their old keys and must compare equal when read again,
    // so the conversion happens once and loses nothing.
    for (const auto& legacy : decodeFixture("legacy-start-end.json")) {
        const Json written = legacy;
        for (const char* key : {"assetSourceID", "keyframes", "start", "end", "soundID"})
            EXPECT_FALSE(written.contains(key)) << key;
        EXPECT_TRUE(written.contains("tracks"));
        EXPECT_TRUE(written.contains("sounds"));
        EXPECT_EQ(written.get<CustomTransition>(), legacy);
    }
    // An unset hold point is left out of the record.
    EXPECT_FALSE(Json(decodeFixture("legacy-keyframes.json")[0]).contains("holdPoint"));
}

TEST(CustomTransitionJson, InvalidNestedRecordsFail) {
    // The first four lack a required key: a track's source, a keyframe's time, a keyframe's state
    // and a sound's id. The other four hold a value of the wrong type or a malformed id. None of
    // them may fall back to a default.
    const char* cases[] = {
        R"({"tracks": [{"keyframes": []}]})",
        R"({"tracks": [{"sourceID": "a", "keyframes": [{"state": {"sourceID": "a"}}]}]})",
        R"({"tracks": [{"sourceID": "a", "keyframes": [{"time": 0}]}]})",
        R"({"sounds": [{"gain": 1}]})",
        R"({"duration": "long"})",
        R"({"id": "not-a-uuid"})",
        R"({"holdPoint": true})",
        R"({"tracks": [{"sourceID": 3, "keyframes": []}]})",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_ANY_THROW(Json::parse(text).get<CustomTransition>());
    }
}

// A number that JSON cannot hold must not make the saved list unreadable at the next start.
TEST(TransitionStore, NonFiniteNumbersAreWrittenSoTheFileReadsBackWhole) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    using Damage = std::function<void(CustomTransition&)>;
    // Each entry spoils one number, so a failure names the field that was written badly.
    const std::pair<const char*, Damage> cases[] = {
        {"duration", [&](CustomTransition& t) { t.duration = nan; }},
        {"cut point", [&](CustomTransition& t) { t.cutPoint = -inf; }},
        {"hold point", [&](CustomTransition& t) { t.holdPoint = inf; }},
        {"keyframe time", [&](CustomTransition& t) { t.tracks[0].keyframes[0].time = nan; }},
        {"keyframe yaw", [&](CustomTransition& t) { t.tracks[0].keyframes[0].yawDeg = inf; }},
        {"keyframe pitch", [&](CustomTransition& t) { t.tracks[0].keyframes[0].pitchDeg = nan; }},
        {"sound delay", [&](CustomTransition& t) { t.sounds[0].delay = nan; }},
        {"sound gain", [&](CustomTransition& t) { t.sounds[0].gain = inf; }},
        {"sound fades",
         [&](CustomTransition& t) { t.sounds[0].fadeIn = t.sounds[0].fadeOut = -inf; }},
    };
    for (const auto& [name, damage] : cases) {
        SCOPED_TRACE(name);
        // A new directory for each case keeps the previous case's file from being loaded.
        ScopedDataDir data;
        CustomTransition kept, damaged;
        kept.name = "Kept";
        damaged.name = "Damaged";
        // The damage functions index the first track, keyframe and sound, so all three must exist
        // before `damage` runs.
        damaged.tracks = {TransitionTrack{
            Uuid::generate(), "logo", {TransitionKeyframe{0.25, LayerState("logo"), 10, 20}}}};
        damaged.sounds = {TransitionSound{}};
        damage(damaged);
        {
            // The first store is gone before the file is read, so the result comes from disk
            // alone.
            TransitionStore store;
            store.upsert(kept);
            store.upsert(damaged);
        }
        TransitionStore reloaded;
        ASSERT_EQ(reloaded.transitions().size(), 2u) << readFile(reloaded.fileURL());
        // The undamaged record is checked too, because a single unreadable number would have
        // emptied the whole list. For the damaged one only the name is compared, since its bad
        // number cannot come back as it was.
        EXPECT_EQ(reloaded.transitions()[0], kept);
        EXPECT_EQ(reloaded.transitions()[1].name, "Damaged");
    }
}

TEST(TransitionStore, UpsertKeepsPositionsAndPersists) {
    ScopedDataDir data;
    TransitionStore store;
    EXPECT_TRUE(store.transitions().empty());
    CustomTransition a, b;
    a.name = "A";
    b.name = "B";
    store.upsert(a);
    store.upsert(b);
    // The id decides what is replaced, so renaming A updates the entry at index 0 and does not add
    // a third.
    a.name = "A2";
    store.upsert(a);
    ASSERT_EQ(store.transitions().size(), 2u);
    EXPECT_EQ(store.transitions()[0].name, "A2");
    EXPECT_EQ(store.find(b.id)->name, "B");
    EXPECT_FALSE(store.find(Uuid::generate()));

    // The first store is still open here, so each `upsert` must have written the file by itself.
    TransitionStore reloaded;
    EXPECT_EQ(reloaded.transitions(), store.transitions());
}

TEST(TransitionStore, OneBadRecordEmptiesTheListAndTheFileIsKeptAside) {
    ScopedDataDir data;
    const std::string bad = R"([{"name": "ok"}, {"tracks": [{"keyframes": []}]}])";
    writeFile(applicationSupportFile("transitions.json"), bad);
    TransitionStore store;
    EXPECT_TRUE(store.transitions().empty());
    // Loading leaves the unreadable file in place with its content unchanged.
    EXPECT_EQ(readFile(store.fileURL()), bad);
    // Saving would overwrite the user's old data, so by now a copy must exist under another name.
    // The rest of that name varies, so only its prefix is compared.
    store.upsert(CustomTransition{});
    bool keptAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(applicationSupportDirectory()))
        keptAside |= entry.path().filename().string().starts_with("transitions.json.unreadable-");
    EXPECT_TRUE(keptAside);
}

}  // namespace
}  // namespace qm
