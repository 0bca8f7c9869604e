/*
 * Keeps a QMenu in step with the studio and carries out what is chosen in it. readState takes a
 * snapshot, menuBarItems turns that into rows, rebuild makes an action for each row, and run maps
 * a chosen row back to a studio call. The menu keeps no state of its own: a change signal or a
 * click ends in a full rebuild from the studio's current values.
 */
#include "shell/MenuBarControls.h"

#include "app/DeckController.h"
#include "app/NDIController.h"
#include "app/PresenterController.h"
#include "app/RecordingController.h"
#include "app/StudioSettings.h"
#include "control/deck/DeckAction.h"
#include "outputs/StreamDestinationStore.h"
#include "outputs/StreamingEngine.h"

namespace qm {

// The studio parts are held by reference and must outlive this object. The closing rebuild fills
// the menu before it is first opened or any signal arrives.
MenuBarControls::MenuBarControls(Studio studio, std::function<void()> openQuillmarrow)
    : studio_(std::move(studio)), openQuillmarrow_(std::move(openQuillmarrow)) {
    connect(&menu_, &QMenu::aboutToShow, this, &MenuBarControls::rebuild);
    connect(&studio_.settings, &StudioSettings::settingsChanged, this, &MenuBarControls::rebuild);
    connect(&studio_.ndi, &NDIController::ndiSendingChanged, this, &MenuBarControls::rebuild);
    connect(&studio_.recording, &RecordingController::recordingStateChanged, this,
            &MenuBarControls::rebuild);
    connect(&studio_.streaming, &StreamingEngine::statesChanged, this, &MenuBarControls::rebuild);
    connect(&studio_.streamStore, &StreamDestinationStore::destinationsChanged, this,
            &MenuBarControls::rebuild);
    rebuild();
}

MenuBarState MenuBarControls::readState() const {
    MenuBarState state;
    state.isRecording = studio_.recording.isRecording();
    state.recordingPaused = studio_.recording.recordingPaused();
    state.isolatedTracksArmed = studio_.recording.hasIsolatedTracksArmed();
    state.replayEnabled = studio_.settings.replayEnabled();
    state.virtualCameraEnabled = studio_.settings.virtualCameraEnabled();
    state.ndiSending = studio_.ndi.ndiSending();
    const auto& states = studio_.streaming.states();
    for (const auto& destination : studio_.streamStore.destinations()) {
        // The store decides which destinations are listed and in what order; the engine only adds
        // their state. A destination the engine has no entry for is shown as idle.
        const auto found = states.find(destination.id);
        state.destinations.push_back(
            {destination.id, destination.name,
             found == states.end() ? StreamState::Kind::idle : found->second.kind});
    }
    return state;
}

void MenuBarControls::rebuild() {
    // clear also deletes the old actions the menu owns, so their connections go with them and no
    // click runs twice.
    menu_.clear();
    for (const auto& item : menuBarItems(readState())) {
        if (item.command == MenuBarItem::Command::separator) {
            menu_.addSeparator();
            continue;
        }
        QString text = item.text;
        // Qt reads a single ampersand as a mnemonic mark, so "R&D" becomes "R&&D" and is displayed
        // as "R&D". The replacement works on a copy because the row is const.
        QAction* action = menu_.addAction(text.replace('&', "&&"));
        action->setEnabled(item.enabled);
        action->setShortcut(item.shortcut);
        // The optional separates switches from plain rows: one holding false still makes a
        // checkable, unchecked action, while an empty one leaves the action plain.
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(*item.checked);
        }
        // The menu is rebuilt after the command, never inside the action's own signal, so a
        // switch shows the studio's value even when the command changed nothing.
        connect(action, &QAction::triggered, this, [this, item](bool checked) {
            // The row is captured by value because the list it comes from is gone once rebuild
            // returns.
            run(item, checked);
            QMetaObject::invokeMethod(this, &MenuBarControls::rebuild, Qt::QueuedConnection);
        });
    }
}

void MenuBarControls::run(const MenuBarItem& item, bool checked) {
    using Command = MenuBarItem::Command;
    switch (item.command) {
        case Command::separator:
            return;
        case Command::toggleRecording:
            return studio_.recording.toggleRecording();
        case Command::toggleRecordingPause:
            return studio_.recording.togglePause();
        case Command::saveReplay:
            return studio_.saveReplay();
        case Command::toggleStream:
            // The dereference relies on menuBarItems setting destinationID on each toggleStream
            // row.
            return studio_.deck.performDeckAction(
                DeckAction::withID(DeckAction::Case::toggleStream, *item.destinationID));
        case Command::virtualCamera:
            // Here checked is the state after the click: a switch shown as off arrives as true and
            // turns the camera on.
            return studio_.settings.setVirtualCameraEnabled(checked);
        case Command::ndiOutput:
            // One toggle whatever the switch showed; the rebuilt menu shows the outcome.
            return studio_.ndi.toggleNDIOutput();
        case Command::miniMode:
            return studio_.presenting.toggleMiniMode();
        case Command::presenterTools:
            return studio_.presenting.togglePresenterBar();
        case Command::openQuillmarrow:
            return openQuillmarrow_();
    }
}

}  // namespace qm
