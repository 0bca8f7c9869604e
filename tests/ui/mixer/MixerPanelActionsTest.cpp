/*
 * Runs the mixer panel's actions against a real engine, a fake model and a manual clock. Channel
 * and filter actions are checked in the engine, source menu actions in the calls the fake
 * recorded, and layout flags in the settings. The tests lean on two kinds of state: rows copied
 * from the engine, which go stale when it changes, and timed state, such as the armed remove
 * button, which moves on when the test advances the queue.
 */
#include <gtest/gtest.h>

#include "FakeMixerModel.h"
#include "MixerEngineHarness.h"
#include "ui/kit/ViewSettings.h"
#include "ui/mixer/MixerPanelActions.h"

namespace qm {
namespace {

constexpr const char* routingKey = "Quillmarrow.channelRouting";

class MixerPanelActionsTest : public test::MixerEngineHarness {
  protected:
    MixerPanelActionsTest() {
        addPushed("a");
        addPushed("b");
        // Connected after both channels are added, so the count starts at zero for the test.
        QObject::connect(&engine(), &AudioMixerEngine::channelsChanged, [this] { ++rowChanges_; });
    }
    ChannelInfo row(const std::string& id) {
        // Returns a copy, which stays as it was when the engine changes, like a row already drawn.
        // An unknown id makes value() throw.
        return engine().channels().at(engine().channelIndex(id).value());
    }
    std::optional<std::string> storedRouting() { return settings_->stringValue(routingKey); }

    test::FakeMixerModel model_;
    ViewSettings views_{*settings_};
    // Members are built in order of declaration, so this comes after the model and views handed to
    // it. The call to engine() here also builds the engine.
    MixerPanelActions actions_{engine(), model_, views_, queue_, hostClock_};
    int rowChanges_ = 0;
};

TEST_F(MixerPanelActionsTest, RenamePromptsCallTheEngineAndAlwaysClose) {
    actions_.beginRename(row("a"));
    EXPECT_EQ(actions_.renamingID(), "a");
    EXPECT_EQ(actions_.renameText(), "Name a");
    const int before = rowChanges_;
    actions_.confirmRename();  // unchanged: still goes to the engine
    EXPECT_FALSE(actions_.renamingID());
    EXPECT_EQ(rowChanges_, before + 1);

    actions_.beginRename(row("a"));
    // A name of blanks is refused and the old one stays, yet the prompt closes.
    actions_.setRenameText("  \n ");
    actions_.confirmRename();
    EXPECT_EQ(row("a").name, "Name a");
    EXPECT_FALSE(actions_.renamingID());

    actions_.beginRename(row("b"));
    actions_.setRenameText("Main Mic");
    // The channel goes away while its prompt is open; confirming must still close it.
    engine().removeChannel("b");
    actions_.confirmRename();
    EXPECT_FALSE(actions_.renamingID());

    const auto id = engine().addMonitorOutput("Booth");
    actions_.beginRenameMonitor(engine().monitors().back());
    EXPECT_EQ(actions_.renamingMonitorID(), id);
    actions_.setRenameText(" Back room ");
    actions_.confirmRenameMonitor();
    // The blanks around the typed name are trimmed.
    EXPECT_EQ(engine().monitorBus(id)->name, "Back room");
    EXPECT_FALSE(actions_.renamingMonitorID());
}

TEST_F(MixerPanelActionsTest, RemovalTakesASecondClickWithinThreeSeconds) {
    actions_.removeButtonClicked("a");
    EXPECT_EQ(actions_.confirmDeleteID(), "a");
    // Just inside the window, so the next click removes the channel.
    queue_.advance(2.9);
    actions_.removeButtonClicked("a");
    EXPECT_FALSE(engine().channelIndex("a"));
    EXPECT_FALSE(actions_.confirmDeleteID());

    // After the window the button is armed again instead of removing.
    actions_.removeButtonClicked("b");
    // Exactly three seconds already counts as over.
    queue_.advance(3.0);
    EXPECT_FALSE(actions_.confirmDeleteID());
    actions_.removeButtonClicked("b");
    EXPECT_TRUE(engine().channelIndex("b"));
    EXPECT_EQ(actions_.confirmDeleteID(), "b");
}

TEST_F(MixerPanelActionsTest, ArmingAnotherChannelLeavesItToItsOwnTimer) {
    actions_.removeButtonClicked("a");
    queue_.advance(2.0);
    actions_.removeButtonClicked("b");
    queue_.advance(1.5);  // a's check runs and finds b
    EXPECT_EQ(actions_.confirmDeleteID(), "b");
    // "b" was armed at 2.0 s and the clock now passes 5.0, so its own check clears it. At 3.5 s
    // the check for "a" had to leave it armed.
    queue_.advance(1.6);
    EXPECT_FALSE(actions_.confirmDeleteID());
}

TEST_F(MixerPanelActionsTest, WritesForAChannelThatIsGoneChangeAndSaveNothing) {
    // Copied before the removal, as a row still on screen would be.
    const ChannelInfo gone = row("b");
    engine().removeChannel("b");
    // Settles the save of the removal, so the stored text read next is the baseline for the writes
    // below.
    settings_->sync();
    const auto stored = storedRouting();
    const int before = rowChanges_;
    for (auto route :
         {ChannelRoute::air, ChannelRoute::cue, ChannelRoute::monitor, ChannelRoute::afv})
        actions_.toggleRoute(gone, route);
    actions_.setLevel(gone, 0.2f);
    EXPECT_EQ(rowChanges_, before);
    EXPECT_EQ(storedRouting(), stored);
    // A late write must not bring the channel back.
    EXPECT_FALSE(engine().channelIndex("b"));
}

TEST_F(MixerPanelActionsTest, RouteTogglesWriteTheOppositeOfTheRowTheyWereDrawnWith) {
    actions_.toggleRoute(row("b"), ChannelRoute::cue);
    ASSERT_TRUE(engine().anyCued());
    // The action writes the opposite of this copy and not of the engine's current state, so a
    // repeated click on a row not yet redrawn does not flip the route back.
    const ChannelInfo drawn = row("a");
    actions_.toggleRoute(drawn, ChannelRoute::monitor);  // MON still toggles while cued
    EXPECT_EQ(row("a").monitor, !drawn.monitor);
    actions_.toggleRoute(drawn, ChannelRoute::monitor);  // the same stale row: same write
    EXPECT_EQ(row("a").monitor, !drawn.monitor);
    // Levels above 1.0 are accepted.
    actions_.setLevel(row("a"), 1.5f);
    EXPECT_FLOAT_EQ(row("a").level, 1.5f);
    actions_.clearCue();
    EXPECT_FALSE(engine().anyCued());
}

TEST_F(MixerPanelActionsTest, ADropOnItselfMovesNothing) {
    const auto order = engine().channelOrder();
    const int before = rowChanges_;
    actions_.dropChannel("a", "a");
    EXPECT_EQ(engine().channelOrder(), order);
    EXPECT_EQ(rowChanges_, before);
    actions_.dropChannel("b", "a");
    // The dragged channel lands directly before the one it is dropped on.
    EXPECT_EQ(engine().channels().at(engine().channelIndex("b").value() + 1).id, "a");
}

TEST_F(MixerPanelActionsTest, SourceMenuItemsReachTheModelAndTheEngine) {
    // The fake's content filter is empty here, so the action logs a message and adds no channel.
    actions_.addSystemAudio();
    EXPECT_EQ(model_.log, std::vector<std::string>{"System audio needs a display."});
    EXPECT_FALSE(engine().channelIndex("sysaudio"));

    actions_.routeMacAudioIntoMixer();
    actions_.restoreDefaultOutput();
    actions_.addAppAudio({"org.example.player", "Player", 42});
    actions_.toggleExcludedApp("org.example.chat");
    actions_.grantMicrophoneAccess();
    EXPECT_EQ(model_.routed, 1);
    EXPECT_EQ(model_.restored, 1);
    EXPECT_EQ(model_.appChannels, std::vector<std::string>{"org.example.player"});
    EXPECT_EQ(model_.toggledApps, std::vector<std::string>{"org.example.chat"});
    EXPECT_TRUE(engine().micAuthorized());
}

TEST_F(MixerPanelActionsTest, RestartQuietsConfigurationChangesForOneSecond) {
    const int rebuilds = engine().rebuildCount();
    actions_.restartAudio();
    EXPECT_EQ(engine().rebuildCount(), rebuilds + 1);
    // The manual clock stands still during the restart, so the end of the quiet second can be
    // compared exactly.
    EXPECT_DOUBLE_EQ(engine().suppressConfigChangesUntil(), hostClock_.now() + 1.0);
}

TEST_F(MixerPanelActionsTest, LayoutFlagsAndTheFilterEditorAreViewState) {
    int changes = 0;
    QObject::connect(&actions_, &MixerPanelActions::stateChanged, [&] { ++changes; });
    EXPECT_FALSE(actions_.collapsed());
    EXPECT_FALSE(actions_.vertical());
    actions_.toggleCollapsed();
    actions_.toggleVertical();
    EXPECT_EQ(settings_->boolValue("audioMixerCollapsed"), true);
    EXPECT_EQ(settings_->boolValue("audioMixerVertical"), true);

    engine().addFilter(AudioFilterKind::eq, "a");
    // A copy taken while the filter is enabled; toggling it writes disabled.
    const auto filter = engine().channelFilters().at("a").front();
    actions_.editFilter(filter.id);
    EXPECT_EQ(actions_.editingFilter(), filter.id);
    actions_.toggleFilterEnabled(filter, "a");
    EXPECT_FALSE(engine().channelFilters().at("a").front().enabled);
    actions_.closeFilterEditor();
    EXPECT_FALSE(actions_.editingFilter());
    actions_.removeFilter(filter.id, "a");
    EXPECT_TRUE(engine().channelFilters().at("a").empty());
    // The two layout toggles and opening and closing the editor make four. Toggling and removing
    // the filter change the engine and not the view state, so they add none.
    EXPECT_EQ(changes, 4);
}

}  // namespace
}  // namespace qm
