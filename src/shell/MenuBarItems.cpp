/*
 * Computes the tray menu's rows from a state snapshot, without touching widgets or the model. The
 * same state gives the same rows, in a fixed order: recording and replay, streams, outputs, then
 * windows. Each row carries the command and any data needed to run it later.
 */
#include "shell/MenuBarItems.h"

namespace qm {
namespace {

using Command = MenuBarItem::Command;

MenuBarItem item(Command command, QString text) {
    MenuBarItem made;
    made.command = command;
    made.text = std::move(text);
    return made;
}

// A default MenuBarItem already has the separator command.
MenuBarItem separator() { return {}; }

// A stream that is on its way or on air is stopped by the press; any other is started.
bool streamRuns(StreamState::Kind kind) {
    return kind == StreamState::Kind::live || kind == StreamState::Kind::reconnecting ||
           kind == StreamState::Kind::connecting;
}

}  // namespace

std::vector<MenuBarItem> menuBarItems(const MenuBarState& state) {
    std::vector<MenuBarItem> items;
    items.push_back(
        item(Command::toggleRecording, state.isRecording ? "Stop Recording" : "Start Recording"));
    // Armed tracks refuse only a pause: a paused recording can always be resumed.
    if (state.isRecording && (!state.isolatedTracksArmed || state.recordingPaused)) {
        // With armed tracks, a running recording gets no pause row, since !true || false is false;
        // once paused, false || true is true and "Resume Recording" appears.
        items.push_back(item(Command::toggleRecordingPause,
                             state.recordingPaused ? "Resume Recording" : "Pause Recording"));
    }
    auto replay = item(Command::saveReplay, "Save Replay");
    // Unlike the pause row, this one stays in the menu and is greyed out when replay is off.
    replay.enabled = state.replayEnabled;
    items.push_back(replay);
    items.push_back(separator());

    for (const auto& destination : state.destinations) {
        const QString word = streamRuns(destination.state) ? "Stop" : "Go Live";
        auto stream =
            item(Command::toggleStream, word + ": " + QString::fromStdString(destination.name));
        // The id tells the streams apart when the row is run; names may repeat.
        stream.destinationID = destination.id;
        items.push_back(stream);
    }
    // Skipped without destinations, as the separator above would otherwise be followed by a second
    // one.
    if (!state.destinations.empty()) items.push_back(separator());

    auto camera = item(Command::virtualCamera, "Virtual Camera");
    // Assigning false still fills the optional, which is what marks the row as a switch.
    camera.checked = state.virtualCameraEnabled;
    items.push_back(camera);
    auto ndi = item(Command::ndiOutput, "NDI Output");
    ndi.checked = state.ndiSending;
    items.push_back(ndi);
    items.push_back(separator());

    auto mini = item(Command::miniMode, "Mini Mode");
    mini.shortcut = QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_M);
    items.push_back(mini);
    auto presenter = item(Command::presenterTools, "Presenter Tools");
    presenter.shortcut = QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_P);
    items.push_back(presenter);
    items.push_back(item(Command::openQuillmarrow, "Open Quillmarrow"));
    return items;
}

}  // namespace qm
