/*
 * Drives the editor of a streaming destination through its setters and checks its fields, the
 * record that save() writes and the key that ends up in the keychain. The fixture supplies the
 * store, the keychain, the Twitch account and a local HTTP server, and the editors of one test
 * share them, so a later editor works on what an earlier one saved. Choosing a platform replaces
 * quality, server and canvas, while the stream key stays and the name follows under conditions.
 * Fetching a key is asynchronous: the answer arrives while the test runs the event loop.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "StreamPanelFixture.h"
#include "outputs/StreamPlatformForm.h"

namespace qm {
namespace {

using Account = test::StreamPanelFixture::Account;

// gtest builds a new object for each test, so no destination, key or dismissal carries over from
// one test to the next.
class StreamDestinationEditorModelTest : public testing::Test {
  protected:
    // Before the fixture: its server and account need the application.
    const bool app = (test::ensureCoreApplication(), true);
    test::StreamPanelFixture f;
};

TEST_F(StreamDestinationEditorModelTest, ANewDestinationOpensAsTwitch) {
    auto editor = f.makeEditor();
    EXPECT_EQ(editor->title(), "Add streaming destination");
    EXPECT_EQ(editor->confirmLabel(), "Add");
    EXPECT_EQ(editor->platform(), StreamPlatform::twitch);
    EXPECT_EQ(editor->serverURL(), "rtmps://ingest.global-contribute.live-video.net/app");
    EXPECT_FALSE(serverIsEditable(StreamPlatform::twitch));
    EXPECT_EQ(editor->quality(), (StreamQuality{StreamResolution::p1080, 30, 6000, 160}));
    EXPECT_EQ(editor->canvas(), StreamCanvas::main);
    // The name starts out as the platform's display name; the placeholder is a separate text.
    EXPECT_EQ(editor->name(), "Twitch");
    EXPECT_EQ(editor->namePlaceholder(), "My Twitch stream");
    EXPECT_EQ(bitrateCapCaption(StreamPlatform::twitch), "Twitch caps video at 6 Mbps.");
    // No stream key has been entered, and confirming is allowed all the same.
    EXPECT_TRUE(editor->canConfirm());
}

TEST_F(StreamDestinationEditorModelTest, PlatformTables) {
    struct Case {
        StreamPlatform platform;
        // Also tells what to expect of the server field: a platform with a fixed server fills it
        // in, an editable one leaves it empty for the user.
        bool editable;
        std::int64_t kbps;
        StreamCanvas canvas;
        std::vector<std::int64_t> rates;
        // In kbps. The platforms without a caption share a maximum of 20000; for the others the
        // caption names this same limit, as 6000 and "6 Mbps".
        std::int64_t sliderMax;
        std::optional<QString> caption;
    };
    const Case cases[] = {
        {StreamPlatform::twitch,
         false,
         6000,
         StreamCanvas::main,
         {30, 60},
         6000,
         "Twitch caps video at 6 Mbps."},
        {StreamPlatform::youtube,
         false,
         9000,
         StreamCanvas::main,
         {30, 60},
         51000,
         "YouTube caps video at 51 Mbps."},
        {StreamPlatform::kick,
         false,
         7000,
         StreamCanvas::main,
         {30, 60},
         8000,
         "Kick caps video at 8 Mbps."},
        {StreamPlatform::facebook,
         false,
         4000,
         StreamCanvas::main,
         {30},
         6000,
         "Facebook caps video at 6 Mbps."},
        {StreamPlatform::tiktok, true, 4500, StreamCanvas::vertical, {30, 60}, 20000, {}},
        {StreamPlatform::x, true, 5000, StreamCanvas::main, {30, 60}, 20000, {}},
        {StreamPlatform::instagram, true, 3500, StreamCanvas::vertical, {30, 60}, 20000, {}},
        {StreamPlatform::custom, true, 6000, StreamCanvas::main, {30, 60}, 20000, {}},
    };
    // One editor goes through all the rows, so each row also shows that nothing is left of the one
    // before: TikTok's server must be empty although Facebook's was filled in. The name keeps
    // following because no row types one.
    auto editor = f.makeEditor();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.platform)));
        editor->applyPlatformDefaults(c.platform);
        EXPECT_EQ(serverIsEditable(c.platform), c.editable);
        EXPECT_EQ(editor->serverURL().isEmpty(), c.editable);
        EXPECT_EQ(editor->quality().videoBitrateKbps, c.kbps);
        EXPECT_EQ(editor->quality().fps, 30);
        EXPECT_EQ(editor->quality().audioBitrateKbps, 160);
        EXPECT_EQ(editor->canvas(), c.canvas);
        EXPECT_EQ(offeredFrameRates(c.platform), c.rates);
        EXPECT_EQ(bitrateSliderMaximum(c.platform), c.sliderMax);
        EXPECT_EQ(bitrateCapCaption(c.platform), c.caption);
        EXPECT_FALSE(platformHelpText(c.platform).isEmpty());
        EXPECT_EQ(editor->name(), platformDisplayName(c.platform));
    }
}

TEST_F(StreamDestinationEditorModelTest, TikTokNeedsAServerBeforeConfirm) {
    auto editor = f.makeEditor();
    editor->applyPlatformDefaults(StreamPlatform::tiktok);
    EXPECT_EQ(editor->name(), "TikTok");
    EXPECT_FALSE(editor->canConfirm());
    // A server made of spaces and tabs counts as missing.
    for (const char* blank : {"   ", "\t \t"}) {
        editor->setServerURL(blank);
        EXPECT_FALSE(editor->canConfirm()) << blank;
    }
    // The blanks and the line break around the address do not prevent confirming, and save()
    // strips them before it writes the record.
    editor->setServerURL("  rtmp://ingest.local/app  \n");
    EXPECT_TRUE(editor->canConfirm());
    editor->save();
    ASSERT_EQ(f.store.destinations().size(), 1u);
    EXPECT_EQ(f.store.destinations()[0].serverURL, "rtmp://ingest.local/app");
    EXPECT_EQ(f.store.destinations()[0].canvas, StreamCanvas::vertical);
    EXPECT_EQ(f.dismissals, 1);
}

TEST_F(StreamDestinationEditorModelTest, ATypedNameSurvivesAPlatformChange) {
    auto editor = f.makeEditor();
    editor->setName("Sunday show");
    editor->applyPlatformDefaults(StreamPlatform::youtube);
    EXPECT_EQ(editor->name(), "Sunday show");
    // Typed, but equal to the default name of the platform selected at this point, so it counts as
    // untouched and becomes "Kick". An empty name is replaced in the same way.
    editor->setName("YouTube");
    editor->applyPlatformDefaults(StreamPlatform::kick);
    EXPECT_EQ(editor->name(), "Kick");
    editor->setName("");
    editor->applyPlatformDefaults(StreamPlatform::x);
    EXPECT_EQ(editor->name(), "X (Twitter)");
}

TEST_F(StreamDestinationEditorModelTest, PressingTheSelectedTileResetsQualityServerAndCanvas) {
    auto editor = f.makeEditor();
    editor->applyPlatformDefaults(StreamPlatform::custom);
    editor->setServerURL("rtmp://mine/app");
    editor->setFps(60);
    editor->setResolution(StreamResolution::p720);
    editor->setAudioBitrateKbps(192);
    editor->setVideoBitrateFromSlider(12000);
    editor->setCanvas(StreamCanvas::vertical);
    editor->setStreamKey("kept");
    // Choosing the platform that is already selected is not ignored: it discards the changes made
    // above to quality, server and canvas. The stream key is not among the defaults and stays.
    editor->applyPlatformDefaults(StreamPlatform::custom);
    EXPECT_EQ(editor->quality(), (StreamQuality{StreamResolution::p1080, 30, 6000, 160}));
    EXPECT_EQ(editor->serverURL(), "");
    EXPECT_EQ(editor->canvas(), StreamCanvas::main);
    EXPECT_EQ(editor->streamKey(), "kept");
}

TEST_F(StreamDestinationEditorModelTest, TheVerticalWarningShowsOnlyOnMainForAPortraitPlatform) {
    auto editor = f.makeEditor();
    editor->applyPlatformDefaults(StreamPlatform::instagram);
    EXPECT_EQ(editor->canvas(), StreamCanvas::vertical);
    EXPECT_FALSE(editor->showsVerticalWarning());
    // Both conditions now hold, a portrait platform and the main canvas. Switching to YouTube
    // removes the first.
    editor->setCanvas(StreamCanvas::main);
    EXPECT_TRUE(editor->showsVerticalWarning());
    editor->applyPlatformDefaults(StreamPlatform::youtube);
    EXPECT_FALSE(editor->showsVerticalWarning());
}

TEST_F(StreamDestinationEditorModelTest, AnEditKeepsTheIdAndReadsTheKeyOnceMasked) {
    // Kick defaults to the main canvas, so the vertical one expected below can come only from the
    // stored record.
    const auto d = f.addDestination(StreamPlatform::kick, "Kick main", StreamCanvas::vertical,
                                    std::nullopt, "sk_live_1");
    auto editor = f.makeEditor(d);
    EXPECT_EQ(editor->title(), "Edit destination");
    EXPECT_EQ(editor->confirmLabel(), "Save");
    EXPECT_EQ(editor->platform(), StreamPlatform::kick);
    EXPECT_EQ(editor->name(), "Kick main");
    EXPECT_EQ(editor->canvas(), StreamCanvas::vertical);
    EXPECT_FALSE(editor->bandwidthTest());
    EXPECT_EQ(editor->streamKey(), "sk_live_1");
    EXPECT_FALSE(editor->showKey());

    // Shown again: the record's fields again, the key as typed.
    StreamDestinationStore::saveStreamKey(f.keychain, "changed elsewhere", d.id);
    editor->setStreamKey("typed");
    editor->setName("renamed");
    // Reads the record again, which undoes "renamed", but not the key: "changed elsewhere", now in
    // the keychain, must not replace what was typed.
    editor->loadExisting();
    EXPECT_EQ(editor->streamKey(), "typed");
    EXPECT_EQ(editor->name(), "Kick main");

    editor->setName("Kick backup");
    // Replaces the record with the same id instead of adding one, and writes the typed key over
    // the one in the keychain.
    editor->save();
    ASSERT_EQ(f.store.destinations().size(), 1u);
    EXPECT_EQ(f.store.destinations()[0].id, d.id);
    EXPECT_EQ(f.store.destinations()[0].name, "Kick backup");
    EXPECT_EQ(f.storedKey(d.id), "typed");
}

TEST_F(StreamDestinationEditorModelTest, SavingWritesTheRecordByTheRules) {
    struct Case {
        const char* label;
        StreamPlatform platform;
        QString name;
        bool bandwidthTest;
        std::optional<std::string> storedName;
        // The flag is stored only as true and only for Twitch; switched off, or on another
        // platform, it is left out of the record.
        std::optional<bool> storedFlag;
    };
    const Case cases[] = {
        {"empty name", StreamPlatform::custom, "", false, "Custom RTMP", std::nullopt},
        {"spaces kept", StreamPlatform::custom, "  ", false, "  ", std::nullopt},
        {"twitch test", StreamPlatform::twitch, "T", true, "T", true},
        {"twitch off", StreamPlatform::twitch, "T", false, "T", std::nullopt},
        {"youtube drops it", StreamPlatform::youtube, "Y", true, "Y", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto editor = f.makeEditor();
        // Set before the platform, so in the YouTube row the flag is on when the editor leaves
        // Twitch.
        editor->setBandwidthTest(c.bandwidthTest);
        editor->applyPlatformDefaults(c.platform);
        editor->setServerURL("rtmp://127.0.0.1/app");
        editor->setName(c.name);
        editor->save();
        // The store gains a record with each row, and the newest is at the end.
        const auto& saved = f.store.destinations().back();
        EXPECT_EQ(saved.name, c.storedName);
        EXPECT_EQ(saved.bandwidthTest, c.storedFlag);
        // These platforms default to the main canvas, which is stored as no canvas at all; the
        // TikTok test above shows the vertical one stored by name.
        EXPECT_EQ(saved.canvas, std::nullopt);
        // The rule applies to the record alone: saving does not change the flag in the editor,
        // even where the record leaves it out.
        EXPECT_TRUE(editor->bandwidthTest() == c.bandwidthTest);
    }
    EXPECT_EQ(test::readFile(f.store.fileURL()).find("live_"), std::string::npos);
}

TEST_F(StreamDestinationEditorModelTest, SwitchingToYouTubeDropsTheStoredBandwidthFlag) {
    const auto d = f.addDestination(StreamPlatform::twitch, "T", std::nullopt, true);
    auto editor = f.makeEditor(d);
    EXPECT_TRUE(editor->bandwidthTest());
    editor->applyPlatformDefaults(StreamPlatform::youtube);
    editor->save();
    // The flag is gone from the existing record too, not carried over from what was stored before
    // the edit.
    EXPECT_EQ(f.store.destinations().at(0).bandwidthTest, std::nullopt);
}

TEST_F(StreamDestinationEditorModelTest, BitrateLabelAndSliderSteps) {
    EXPECT_EQ(StreamDestinationEditorModel::bitrateLabel(6000), "6 Mbps");
    EXPECT_EQ(StreamDestinationEditorModel::bitrateLabel(4500), "4.5 Mbps");
    // 4500 keeps its fraction as 4.5, while 12250 is shown as a whole number.
    EXPECT_EQ(StreamDestinationEditorModel::bitrateLabel(12250), "12 Mbps");
    EXPECT_EQ(StreamDestinationEditorModel::bitrateLabel(51000), "51 Mbps");
    auto editor = f.makeEditor();
    editor->applyPlatformDefaults(StreamPlatform::youtube);
    // The slider goes down to a multiple of 250 and does not round to the nearest: 7999 holds 31
    // steps and gives 7750, not 8000, and 1249.9 gives 1000. The top value, 51000, is itself a
    // multiple and stays reachable.
    for (auto [slider, stored] :
         {std::pair{7999.0, 7750}, {1000.0, 1000}, {1249.9, 1000}, {51000.0, 51000}}) {
        editor->setVideoBitrateFromSlider(slider);
        EXPECT_EQ(editor->quality().videoBitrateKbps, stored) << slider;
    }
}

TEST_F(StreamDestinationEditorModelTest, AnEmptiedKeyFieldDeletesTheStoredKey) {
    const auto d = f.addDestination(StreamPlatform::youtube, "Y");
    // Makes sure there is a key to delete; otherwise the last check would pass without save()
    // doing anything.
    ASSERT_TRUE(f.storedKey(d.id));
    auto editor = f.makeEditor(d);
    // Blanks count as an empty field, so save() removes the key instead of storing spaces.
    editor->setStreamKey("   ");
    editor->save();
    EXPECT_FALSE(f.storedKey(d.id));
}

TEST_F(StreamDestinationEditorModelTest, TheTwitchKeyButtonNeedsTokenAndBroadcaster) {
    // The three account states in turn: none, a token without a broadcaster, and both. An editor
    // is made after each change of account.
    EXPECT_FALSE(f.makeEditor()->showsTwitchKeyButton());
    f.makeTwitch(Account::tokenOnly);
    EXPECT_FALSE(f.makeEditor()->showsTwitchKeyButton());
    f.makeTwitch(Account::signedIn);
    auto editor = f.makeEditor();
    EXPECT_TRUE(editor->showsTwitchKeyButton());
    EXPECT_EQ(editor->twitchKeyButtonHelp(), "Fill from your connected Twitch account (ada_live)");
    // The account is still signed in; the button also depends on the platform being Twitch.
    editor->applyPlatformDefaults(StreamPlatform::kick);
    EXPECT_FALSE(editor->showsTwitchKeyButton());
}

TEST_F(StreamDestinationEditorModelTest, AFetchedKeyFillsTheFieldUnlessTheEditorHasGone) {
    f.makeTwitch(Account::signedIn);
    f.server.answer("GET", "/helix/streams/key", 200, R"({"data":[{"stream_key":"live_9"}]})");
    auto editor = f.makeEditor();
    editor->applyPlatformDefaults(StreamPlatform::kick);  // applied whatever the platform
    editor->fillKeyFromTwitch();
    ASSERT_TRUE(test::processEventsUntil([&] { return !editor->streamKey().isEmpty(); }, 10));
    EXPECT_EQ(editor->streamKey(), "live_9");

    // The second fetch is for an editor that is destroyed before the answer comes.
    editor->fillKeyFromTwitch();
    // Taken before the event loop runs again, so the wait below ends with the request of the
    // second fetch and not with that of the first.
    const auto asked = f.server.requestsTo("/helix/streams/key").size();
    editor.reset();
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return f.server.requestsTo("/helix/streams/key").size() > asked; }, 10));
    // The server has seen the request, but its answer may still be on the way. These rounds, of up
    // to 10 ms each, let it arrive with the editor gone; a callback that still used the editor
    // would do its damage here.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(f.store.destinations().empty());
    EXPECT_EQ(f.dismissals, 0);
}

TEST_F(StreamDestinationEditorModelTest, AFailedFetchLeavesTheKey) {
    f.makeTwitch(Account::signedIn);
    f.server.answer("GET", "/helix/streams/key", 503, "{}");
    auto editor = f.makeEditor();
    editor->setStreamKey("mine");
    editor->fillKeyFromTwitch();
    // A failed fetch changes nothing in the editor that could be waited for, so the account's
    // error marks the end of the request.
    ASSERT_TRUE(test::processEventsUntil([&] { return f.twitch->lastError().has_value(); }, 10));
    EXPECT_EQ(editor->streamKey(), "mine");
}

}  // namespace
}  // namespace qm
