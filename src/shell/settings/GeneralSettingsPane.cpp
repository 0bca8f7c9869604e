/*
 * Builds a column of settings sections whose controls write to the studio settings, the recording
 * controller, the stored follow flag and an ink fade callback. The constructor adds the sections,
 * connects the models' change signals and then calls refresh(), which dereferences the widgets the
 * sections created, so the sections must come first. Operator input goes from widget to model, and
 * a model's signal brings the resulting state back through refresh(). A control's signals are
 * blocked while refresh() sets its value, so showing a value does not write it again.
 */
#include "shell/settings/GeneralSettingsPane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/MediaFolders.h"
#include "app/RecordingController.h"
#include "app/StudioSettings.h"
#include "base/Settings.h"
#include "control/presenter/PresenterEngine.h"
#include "shell/settings/SettingsChoices.h"
#include "shell/settings/SettingsSection.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/HelpText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

// The value travels as item data, so a handler can read it from the picker without looking in the
// choices again. The picker has no parent yet; adding it to a form row gives it one.
QComboBox* makePicker(std::span<const SettingsChoice> choices) {
    auto* picker = new QComboBox;
    for (const auto& choice : choices) picker->addItem(choice.label, choice.value);
    return picker;
}

// A value that matches no entry gives index -1 and leaves the picker without a selection: a stored
// length of 45 seconds, for example, when the list offers 30, 60, 120 and 300.
void showValue(QComboBox& picker, std::span<const SettingsChoice> choices, double value) {
    const QSignalBlocker blocker(picker);
    picker.setCurrentIndex(choiceIndex(choices, value));
}

// QCheckBox::toggled also fires when code changes the state, so without the blocker a refresh
// would run the handler that writes the setting.
void showChecked(QCheckBox& box, bool checked) {
    const QSignalBlocker blocker(box);
    box.setChecked(checked);
}

// Acts only on the operator's choice: a refresh's index change is blocked.
template <class Apply>
void onChoice(QComboBox* picker, QObject* context, Apply apply) {
    // The index is -1 when the selection is cleared, and there is then no value to apply. The
    // context object ends the connection when it is destroyed, so a handler that captured it
    // cannot run afterwards.
    QObject::connect(picker, &QComboBox::currentIndexChanged, context, [picker, apply](int index) {
        if (index >= 0) apply(picker->itemData(index).toDouble());
    });
}

}  // namespace

// The callback is moved out of `shown`, which was passed by value, and the context is copied, so
// the lambdas below use the members and not the parameters.
GeneralSettingsPane::GeneralSettingsPane(StudioSettings& studio, Shown shown,
                                         const SettingsContext& context, QWidget* parent)
    : QWidget(parent),
      studio_(studio),
      recording_(shown.recording),
      presenter_(shown.presenter),
      setInkFadeMinutes_(std::move(shown.setInkFadeMinutes)),
      context_(context) {
    QVBoxLayout* column = makeSettingsPaneLayout(*this);
    // Without an import callback import_ stays null, so refresh() must not touch it.
    if (context_.importScenes) addImportSection(*column);
    addCanvasSection(*column);
    addReplaySection(*column);
    addFolderSection(*column);
    addPresenterSection(*column);
    addWizardSection(*column);

    connect(&studio_, &StudioSettings::settingsChanged, this, &GeneralSettingsPane::refresh);
    connect(&recording_, &RecordingController::recordingStateChanged, this,
            &GeneralSettingsPane::refresh);
    connect(&recording_, &RecordingController::settingsChanged, this,
            &GeneralSettingsPane::refresh);
    connect(&presenter_, &PresenterEngine::changed, this, &GeneralSettingsPane::refresh);
    // No signal has fired yet, so this first call is what fills the controls.
    refresh();
}

void GeneralSettingsPane::addImportSection(QVBoxLayout& column) {
    const auto section = addSettingsSection(column, "Import");
    import_ = new QPushButton(symbolIcon("square.and.arrow.down.on.square"), "Import from OBS…");
    connect(import_, &QPushButton::clicked, this, [this] { context_.importScenes(); });
    section.form->addRow(import_);
    section.form->addRow(new HelpText(
        "Rebuilds an OBS scene collection here: cameras, images, media, browser and text sources, "
        "plus each OBS scene as a Quillmarrow scene."));
}

void GeneralSettingsPane::addCanvasSection(QVBoxLayout& column) {
    const auto section = addSettingsSection(column, "Canvas / output resolution");
    resolution_ = makePicker(canvasSizeChoices());
    // The choices hold CanvasSize cases as doubles; the value goes back through int to the enum.
    onChoice(resolution_, this,
             [this](double value) { studio_.setCanvasSize(static_cast<CanvasSize>(int(value))); });
    section.form->addRow("Resolution", resolution_);
    recordingLock_ = new HelpText(kRecordingLockText);
    section.form->addRow(recordingLock_);
    section.form->addRow(new HelpText(
        "Sets the resolution of the composite used for recording, NDI output, and the monitors. "
        "The virtual camera (Zoom/Teams/Meet) always outputs 1080p, downscaled from the canvas. "
        "Higher resolutions use more GPU/memory and bigger recordings."));
}

void GeneralSettingsPane::addReplaySection(QVBoxLayout& column) {
    const auto section = addSettingsSection(column, "Replay buffer");
    replay_ = new QCheckBox("Keep a rolling replay buffer");
    connect(replay_, &QCheckBox::toggled, this, [this](bool on) { studio_.setReplayEnabled(on); });
    section.form->addRow(replay_);
    length_ = makePicker(replayLengthChoices());
    onChoice(length_, this, [this](double seconds) { studio_.setReplayDuration(seconds); });
    section.form->addRow("Length", length_);
    section.form->addRow(new HelpText(
        "The last moments of Program are always held in memory (compressed — about 90 MB per "
        "minute at 1080p). “Save Replay” in the control rail, on a deck tile, or via hotkey "
        "writes them to the media library as a clip, no recording session needed."));
}

void GeneralSettingsPane::addFolderSection(QVBoxLayout& column) {
    const auto section = addSettingsSection(column, "Recordings folder");
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    folderPath_ = new ElidedLabel(Qt::ElideMiddle);
    folderPath_->setFont(Font::detailText());
    setForeground(*folderPath_, Foreground::secondary);
    rowLayout->addWidget(folderPath_, 1);
    changeFolder_ = new QPushButton("Change…");
    connect(changeFolder_, &QPushButton::clicked, this, &GeneralSettingsPane::chooseFolder);
    rowLayout->addWidget(changeFolder_);
    useDefault_ = new QPushButton("Use Default");
    // An empty path stands for the default folder, and refresh() hides this button while the
    // stored path is empty.
    connect(useDefault_, &QPushButton::clicked, this,
            [this] { recording_.setRecordingsFolderPath({}); });
    rowLayout->addWidget(useDefault_);
    section.form->addRow(row);
    // Resolved once, from an empty setting, so the line names the default folder even while
    // another one is in use.
    folderHelp_ =
        new HelpText("Where recordings, screenshots and ISO tracks are written. The default is " +
                     homeRelativePath(recordingsFolder({})) + ".");
    section.form->addRow(folderHelp_);
}

void GeneralSettingsPane::addPresenterSection(QVBoxLayout& column) {
    const auto section = addSettingsSection(column, "Presenter tools");
    ink_ = makePicker(inkFadeChoices());
    // The choices are whole minutes, so the cast to int loses nothing; 0 is the entry for ink that
    // stays until cleared.
    onChoice(ink_, this, [this](double minutes) { setInkFadeMinutes_(int(minutes)); });
    section.form->addRow("Ink fades after", ink_);
    follow_ = new QCheckBox("Zoom follows your cursor");
    connect(follow_, &QCheckBox::toggled, this, &GeneralSettingsPane::setFollow);
    section.form->addRow(follow_);
    section.form->addRow(new HelpText(
        "Pen and highlighter strokes on the shared screen. The laser pointer always fades on its "
        "own. With follow enabled, a zoomed view pans to keep your pointer in frame. Toolbar: "
        "Ctrl+Alt+Super+P."));
}

void GeneralSettingsPane::addWizardSection(QVBoxLayout& column) {
    const auto section = addSettingsSection(column, "Setup wizard");
    wizard_ = new QPushButton(symbolIcon("wand.and.stars"), "Launch Setup Wizard…");
    connect(wizard_, &QPushButton::clicked, this, [this] {
        // The window comes forward first, so that the guide's sheet opens over it.
        if (context_.bringMainWindowForward) context_.bringMainWindowForward();
        studio_.setShowOnboarding(true);
    });
    section.form->addRow(wizard_);
    section.form->addRow(new HelpText(kWizardHelp));
}

void GeneralSettingsPane::chooseFolder() {
    if (!context_.chooseFolder) return;
    // The chooser starts at the folder the pane shows. An empty result leaves the setting as it
    // was.
    if (auto chosen = context_.chooseFolder(recording_.recordingsFolderURL()))
        recording_.setRecordingsFolderPath(chosen->string());
}

// The presenter reads the setting itself; its change announcement makes its views draw again.
void GeneralSettingsPane::setFollow(bool follow) {
    // Stored before the signal, because changed() also runs this pane's refresh(), which reads the
    // flag back. In the reverse order the box would be set to the old value again.
    context_.settings.setBool(PresenterEngine::kFollowKey, follow);
    emit presenter_.changed();
}

void GeneralSettingsPane::refresh() {
    const bool recording = recording_.isRecording();
    showValue(*resolution_, canvasSizeChoices(), double(studio_.canvasSize()));
    // The canvas size is locked while a recording runs, and the line giving the reason shows only
    // then.
    resolution_->setEnabled(!recording);
    recordingLock_->setVisible(recording);
    showChecked(*replay_, studio_.replayEnabled());
    showValue(*length_, replayLengthChoices(), studio_.replayDuration());
    length_->setEnabled(studio_.replayEnabled());
    folderPath_->setFullText(QString::fromStdString(recording_.recordingsFolderURL().string()));
    // This looks at the stored path, not at the folder shown above, which is filled in even when
    // the default applies.
    useDefault_->setVisible(!recording_.recordingsFolderPath().empty());
    showValue(*ink_, inkFadeChoices(), studio_.presenterInkFadeMinutes());
    showChecked(*follow_, PresenterEngine::followEnabled(context_.settings));
}

}  // namespace qm
