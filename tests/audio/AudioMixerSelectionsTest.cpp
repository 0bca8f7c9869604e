/*
 * Checks the choices kept per channel: its filters and whether it is recorded. Filter tests judge
 * by ear as well as by the stored list, sending one fixed tone through the channel before and
 * after an edit and comparing the samples. Calls that must be refused are checked against the
 * bytes of the settings file, and restart() shows what was really saved. The recording test
 * follows the selected ids into the ordered channel list, then sets taps and checks which channels
 * reach them.
 */
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "MixerEngineFixture.h"

namespace qm {
namespace {

constexpr const char* filtersKey = "Quillmarrow.channelFilters";

using AudioMixerSelectionsTest = test::MixerEngineFixture;

// What the channel's filter chain makes of a 1 kHz tone at 0.9.
std::vector<float> processedTone(AudioTrackProcessor& channel) {
    // Each block replaces the one before, so the result is the last of eight, when the filters
    // have had time to settle. The input is the same on each call, so two results differ only if
    // the filter chain does.
    std::vector<float> out;
    channel.setRecordTap([&out](const PcmBuffer& block, double) {
        out.assign(block.floatChannel(0), block.floatChannel(0) + block.frameLength());
    });
    for (int i = 0; i < 8; ++i)
        channel.ingestPCMBuffer(test::makeBlock(1024, test::sine(1000, 0.9)));
    // The tap refers to the local vector, so it has to be taken off before the function returns.
    channel.setRecordTap({});
    return out;
}

TEST_F(AudioMixerSelectionsTest, FiltersAreAddedWithTheirDefaultsAppliedAndKeptForTheChannel) {
    auto& channel = addPushed("a");
    // The result without filters is the yardstick for the comparisons below, down to exact
    // equality once the limiter is off or removed.
    const auto dry = processedTone(channel);
    engine_->addFilter(AudioFilterKind::limiter, "a");
    ASSERT_EQ(engine_->channelFilters().at("a").size(), 1u);
    const auto filter = engine_->channelFilters().at("a")[0];
    EXPECT_TRUE(filter.enabled);
    EXPECT_EQ(filter.kind, AudioFilterKind::limiter);
    EXPECT_EQ(filter.params, defaultParams(AudioFilterKind::limiter));
    EXPECT_NE(processedTone(channel), dry);

    const std::string before = fileBytes();
    // Neither an unknown filter id nor an unknown channel may cause a save.
    engine_->setFilterEnabled(false, Uuid::generate(), "a");
    engine_->setFilterEnabled(false, filter.id, "nope");
    EXPECT_EQ(fileBytes(), before);
    engine_->setFilterEnabled(false, filter.id, "a");
    EXPECT_EQ(processedTone(channel), dry);
    engine_->setFilterEnabled(true, filter.id, "a");
    engine_->removeFilter(Uuid::generate(), "a");  // re-applies all the same
    EXPECT_NE(processedTone(channel), dry);

    // A value that is not a number is refused, and the default ceiling stays.
    engine_->setFilterParam("ceilingDb", std::numeric_limits<double>::quiet_NaN(), filter.id, "a");
    EXPECT_EQ(engine_->channelFilters().at("a")[0].params, filter.params);
    const auto limited = processedTone(channel);
    // -20 dB is a factor of 0.1, far below the tone's 0.9, so the output must change.
    engine_->setFilterParam("ceilingDb", -20, filter.id, "a");
    EXPECT_EQ(engine_->channelFilters().at("a")[0].params.at("ceilingDb"), -20);
    EXPECT_NE(processedTone(channel), limited);

    // Removing a channel leaves its filters stored under its id, and after the restart they are
    // listed before the channel exists again.
    engine_->removeChannel("a");
    restart();
    EXPECT_EQ(engine_->channelFilters().at("a")[0].params.at("ceilingDb"), -20);
    ASSERT_EQ(engine_->channelFilters().at("a").size(), 1u);
    auto& again = addPushed("a");
    EXPECT_NE(processedTone(again), dry);  // the list outlived the channel
    engine_->removeFilter(filter.id, "a");
    // The last removal leaves an empty list and not a missing entry, or at() would throw.
    EXPECT_TRUE(engine_->channelFilters().at("a").empty());
    EXPECT_EQ(processedTone(again), dry);
}

TEST_F(AudioMixerSelectionsTest, ARefusedParameterLeavesTheFilterAndTheFileAsTheyWere) {
    addPushed("a");
    engine_->addFilter(AudioFilterKind::limiter, "a");
    const auto filter = engine_->channelFilters().at("a")[0];
    const std::string before = fileBytes();
    struct Case {
        std::string param;
        double value;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Values that are not finite are refused for a known and for an unknown name alike, and the
    // unknown name must not be added to the parameters on the way.
    for (const auto& c : std::vector<Case>{
             {"ceilingDb", nan}, {"ceilingDb", inf}, {"noSuchParam", nan}, {"noSuchParam", -inf}}) {
        SCOPED_TRACE(c.param + " = " + std::to_string(c.value));
        engine_->setFilterParam(c.param, c.value, filter.id, "a");
        EXPECT_EQ(engine_->channelFilters().at("a")[0].params, filter.params);
        EXPECT_EQ(fileBytes(), before);
    }
    engine_->addFilter(AudioFilterKind::gate, "a");  // the next edit saves no refused name
    // An edit saves the whole map, so a refused name that had stayed in memory would show up in
    // the text now.
    EXPECT_EQ(settings_->stringValue(filtersKey)->find("noSuchParam"), std::string::npos);
}

TEST_F(AudioMixerSelectionsTest, AnUnreadableFilterMapIsKeptAsideBeforeTheFirstSave) {
    // The entry has a kind and nothing else, which is enough to make the whole map unreadable.
    const std::string damaged = R"({"a": [{"kind": "limiter"}]})";
    settings_->setString(filtersKey, damaged);
    restart();
    EXPECT_TRUE(engine_->channelFilters().empty());
    test::LogCapture log;
    // Adding a filter is the first save after the failed read, so the damaged text is set aside
    // before it is overwritten.
    engine_->addFilter(AudioFilterKind::gate, "a");
    EXPECT_EQ(settings_->stringValue(std::string(filtersKey) + ".unreadable"), damaged);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(AudioMixerSelectionsTest, TheRecordSelectionListsRowsInDisplayOrderAndTapsTheListedOnes) {
    addPushed("a");
    auto& b = addPushed("b");
    // This puts b before a, so the list below can be told apart from the order in which the
    // channels were added or toggled.
    engine_->moveChannel("b", "a");
    engine_->toggleRecordAudio("a");
    // An id without a row stays in the selected set, but the channel list leaves it out.
    engine_->toggleRecordAudio("gone");
    engine_->toggleRecordAudio("b");
    EXPECT_EQ(engine_->recordChannelList(),
              (std::vector<std::pair<std::string, std::string>>{{"b", "Name b"}, {"a", "Name a"}}));
    engine_->toggleRecordAudio("b");
    engine_->toggleRecordAudio("b");  // twice restores the set
    EXPECT_EQ(engine_->recordAudioIDs(), (std::set<std::string>{"a", "b", "gone"}));
    engine_->setRecordAllAudio(true);
    restart();
    EXPECT_TRUE(engine_->recordAllAudio());
    EXPECT_EQ(engine_->recordAudioIDs(), (std::set<std::string>{"a", "b", "gone"}));
    addPushed("a");
    // The first b belongs to the engine before the restart, so b2 is used from here on. The
    // channels were added as a, b this time and are still listed as b, a.
    auto& b2 = addPushed("b");
    (void)b;
    EXPECT_EQ(engine_->recordChannelList(),  // "__sfx" too, in the stored order
              (std::vector<std::pair<std::string, std::string>>{
                  {"__sfx", "Sound FX"}, {"b", "Name b"}, {"a", "Name a"}}));

    std::vector<std::string> tapped;
    // Taps go by the ids given here and not by the selection: a is selected and recording of all
    // audio is on, yet its block must not arrive. The unknown id is passed over.
    engine_->setRecordTaps({"b", "unknown"},
                           [&tapped](const std::string& id, const PcmBuffer& block, double) {
                               EXPECT_EQ(block.frameLength(), 1024u);
                               tapped.push_back(id);
                           });
    b2.ingestPCMBuffer(test::makeBlock(1024, test::sine(1000, 0.5)));
    engine_->channel("a")->ingestPCMBuffer(test::makeBlock(1024, test::sine(1000, 0.5)));
    EXPECT_EQ(tapped, (std::vector<std::string>{"b"}));
    engine_->clearRecordTaps();
    // With the taps cleared this block reaches nobody, so the count stays at 1.
    b2.ingestPCMBuffer(test::makeBlock(1024, test::sine(1000, 0.5)));
    EXPECT_EQ(tapped.size(), 1u);
}

}  // namespace
}  // namespace qm
