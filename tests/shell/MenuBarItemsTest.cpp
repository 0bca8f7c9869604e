/*
 * Checks the menu as plain data, without showing one. A state struct goes into the function that
 * builds the items, and a helper flattens the resulting items to short strings, so that a whole
 * menu can be compared in order with a list. The later checks read the items directly for what the
 * strings leave out: shortcuts and destination ids.
 */
#include <gtest/gtest.h>

#include "shell/MenuBarItems.h"

namespace qm {
namespace {

using Command = MenuBarItem::Command;

// The rows as "text" (or "—" for a separator), with "[off]" for an item that cannot be chosen
// and "[x]" / "[ ]" for a switch.
std::vector<std::string> rows(const MenuBarState& state) {
    std::vector<std::string> out;
    for (const auto& item : menuBarItems(state)) {
        if (item.command == Command::separator) {
            out.push_back("—");
            continue;
        }
        std::string row = item.text.toStdString();
        if (!item.enabled) row += " [off]";
        // The outer test asks whether the item is a switch at all, the inner one whether it is on.
        // An item without a value gets no box, which differs from a switch that is off.
        if (item.checked) row += *item.checked ? " [x]" : " [ ]";
        out.push_back(row);
    }
    return out;
}

TEST(MenuBarItems, TheMenuFollowsTheModelsState) {
    // These six rows end the menu in every case below, as none of those states turns on a switch.
    // The cases spell out just the rows above them.
    const std::vector<std::string> tail = {
        "Virtual Camera [ ]", "NDI Output [ ]",  "—",
        "Mini Mode",          "Presenter Tools", "Open Quillmarrow"};
    // Takes the head by value, so appending the tail leaves the shared list untouched for the next
    // case.
    auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const Uuid a = Uuid::generate(), b = Uuid::generate(), c = Uuid::generate(),
               d = Uuid::generate(), e = Uuid::generate();
    struct Case {
        const char* name;
        MenuBarState state;
        std::vector<std::string> expected;
    };
    MenuBarState idle;
    // The states build on one another: paused is recording plus one flag, and pausedArmed is
    // paused plus another. A case therefore differs from its base by a single field.
    MenuBarState recording = idle;
    recording.isRecording = true;
    MenuBarState paused = recording;
    paused.recordingPaused = true;
    MenuBarState armed = recording;
    armed.isolatedTracksArmed = true;
    MenuBarState pausedArmed = paused;
    pausedArmed.isolatedTracksArmed = true;
    MenuBarState noReplay = idle;
    noReplay.replayEnabled = false;
    MenuBarState streams = idle;
    // One destination for each stream state. Idle and error offer "Go Live", while live,
    // reconnecting and connecting offer "Stop", so an attempt still under way can be broken off.
    // The name "A&B" stays unescaped at this level.
    streams.destinations = {{a, "A&B", StreamState::Kind::idle},
                            {b, "Live", StreamState::Kind::live},
                            {c, "Retrying", StreamState::Kind::reconnecting},
                            {d, "Dialing", StreamState::Kind::connecting},
                            {e, "Failed", StreamState::Kind::error}};
    const Case cases[] = {
        {"idle", idle, with({"Start Recording", "Save Replay", "—"})},
        {"recording", recording, with({"Stop Recording", "Pause Recording", "Save Replay", "—"})},
        {"paused", paused, with({"Stop Recording", "Resume Recording", "Save Replay", "—"})},
        {"armed tracks refuse a pause", armed, with({"Stop Recording", "Save Replay", "—"})},
        // A paused recording with armed tracks can still be resumed.
        {"paused with armed tracks", pausedArmed,
         with({"Stop Recording", "Resume Recording", "Save Replay", "—"})},
        {"replay off", noReplay, with({"Start Recording", "Save Replay [off]", "—"})},
        {"destinations", streams,
         with({"Start Recording", "Save Replay", "—", "Go Live: A&B", "Stop: Live",
               "Stop: Retrying", "Stop: Dialing", "Go Live: Failed", "—"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rows(c.state), c.expected);
    }

    // The cases above show both switches off; this state turns them on.
    MenuBarState switches = idle;
    switches.virtualCameraEnabled = true;
    switches.ndiSending = true;
    const auto items = menuBarItems(switches);
    auto find = [&](Command command) {
        return *std::find_if(items.begin(), items.end(),
                             [&](const MenuBarItem& i) { return i.command == command; });
    };
    // The value is optional, so comparing it with true also fails for an item that is no switch.
    EXPECT_EQ(find(Command::virtualCamera).checked, true);
    EXPECT_EQ(find(Command::ndiOutput).checked, true);
    EXPECT_EQ(find(Command::miniMode).shortcut,
              QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_M));
    EXPECT_EQ(find(Command::presenterTools).shortcut,
              QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_P));
    const auto streamItems = menuBarItems(streams);
    // Exactly one item carries the id of the live destination, so the command can be traced back
    // to its stream and no other row claims it.
    EXPECT_EQ(std::count_if(streamItems.begin(), streamItems.end(),
                            [&](const MenuBarItem& i) { return i.destinationID == b; }),
              1);
}

}  // namespace
}  // namespace qm
