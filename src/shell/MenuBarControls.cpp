#include "shell/MenuBarControls.h"

#include "app/AppModel.h"
#include "control/deck/DeckAction.h"
#include "outputs/StreamDestinationStore.h"
#include "outputs/StreamingEngine.h"

namespace qm {

MenuBarControls::MenuBarControls(AppModel& model, std::function<void()> openQuillmarrow)
    : model_(model), openQuillmarrow_(std::move(openQuillmarrow)) {
    connect(&menu_, &QMenu::aboutToShow, this, &MenuBarControls::rebuild);
    connect(&model_.settings(), &StudioSettings::settingsChanged, this, &MenuBarControls::rebuild);
    connect(&model_, &AppModel::ndiSendingChanged, this, &MenuBarControls::rebuild);
    connect(&model_.recording(), &RecordingController::recordingStateChanged, this,
            &MenuBarControls::rebuild);
    connect(&model_.streaming(), &StreamingEngine::statesChanged, this, &MenuBarControls::rebuild);
    connect(&model_.streamStore(), &StreamDestinationStore::destinationsChanged, this,
            &MenuBarControls::rebuild);
    rebuild();
}

MenuBarState MenuBarControls::readState() const {
    MenuBarState state;
    state.isRecording = model_.recording().isRecording();
    state.recordingPaused = model_.recording().recordingPaused();
    state.isolatedTracksArmed = model_.recording().hasIsolatedTracksArmed();
    state.replayEnabled = model_.settings().replayEnabled();
    state.virtualCameraEnabled = model_.settings().virtualCameraEnabled();
    state.ndiSending = model_.ndiSending();
    const auto& states = model_.streaming().states();
    for (const auto& destination : model_.streamStore().destinations()) {
        const auto found = states.find(destination.id);
        state.destinations.push_back(
            {destination.id, destination.name,
             found == states.end() ? StreamState::Kind::idle : found->second.kind});
    }
    return state;
}

void MenuBarControls::rebuild() {
    menu_.clear();
    for (const auto& item : menuBarItems(readState())) {
        if (item.command == MenuBarItem::Command::separator) {
            menu_.addSeparator();
            continue;
        }
        QString text = item.text;
        QAction* action = menu_.addAction(text.replace('&', "&&"));
        action->setEnabled(item.enabled);
        action->setShortcut(item.shortcut);
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(*item.checked);
        }
        // The menu is rebuilt after the command, never inside the action's own signal, so a
        // switch shows the model's value even when the command changed nothing.
        connect(action, &QAction::triggered, this, [this, item](bool checked) {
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
            return model_.recording().toggleRecording();
        case Command::toggleRecordingPause:
            return model_.recording().togglePause();
        case Command::saveReplay:
            return model_.saveReplay();
        case Command::toggleStream:
            return model_.deck().performDeckAction(
                DeckAction::withID(DeckAction::Case::toggleStream, *item.destinationID));
        case Command::virtualCamera:
            return model_.settings().setVirtualCameraEnabled(checked);
        case Command::ndiOutput:
            // One toggle whatever the switch showed; the rebuilt menu shows the outcome.
            return model_.toggleNDIOutput();
        case Command::miniMode:
            return model_.presenting().toggleMiniMode();
        case Command::presenterTools:
            return model_.presenting().togglePresenterBar();
        case Command::openQuillmarrow:
            return openQuillmarrow_();
    }
}

}  // namespace qm
