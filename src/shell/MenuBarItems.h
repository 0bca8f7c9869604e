#pragma once

#include <QKeySequence>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "base/Uuid.h"
#include "outputs/StreamState.h"

namespace qm {

// What the tray menu reads of the model when it is built.
struct MenuBarState {
    struct Destination {
        Uuid id;
        std::string name;
        StreamState::Kind state = StreamState::Kind::idle;
    };
    bool isRecording = false;
    bool recordingPaused = false;
    bool isolatedTracksArmed = false;
    bool replayEnabled = true;
    bool virtualCameraEnabled = false;
    bool ndiSending = false;
    std::vector<Destination> destinations;
};

// One row of the tray menu: a separator, or an item with its text, whether it can be chosen,
// its check state (switches only) and the command it runs.
struct MenuBarItem {
    enum class Command {
        separator,
        toggleRecording,
        toggleRecordingPause,
        saveReplay,
        toggleStream,
        virtualCamera,
        ndiOutput,
        miniMode,
        presenterTools,
        openQuillmarrow
    };
    Command command = Command::separator;
    QString text;
    bool enabled = true;
    std::optional<bool> checked;
    QKeySequence shortcut;
    std::optional<Uuid> destinationID;
    bool operator==(const MenuBarItem&) const = default;
};

// The menu's rows, top to bottom, for `state`.
std::vector<MenuBarItem> menuBarItems(const MenuBarState& state);

}  // namespace qm
