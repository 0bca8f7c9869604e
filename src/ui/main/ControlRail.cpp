/*
 * Builds a column of buttons whose looks come from the face functions and whose clicks go to the
 * controllers and callbacks in studio_. Control runs one way: a click calls an operation, the
 * watched objects signal a change, and refresh_ runs refresh(), which takes a RailState and sets
 * the faces anew. The chat and screenshot faces do not depend on that state and are set once in
 * the constructor. The two popups are held by QPointer, so they read as null once destroyed.
 */
#include "ui/main/ControlRail.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/RecordingController.h"
#include "app/StreamingController.h"
#include "app/StudioSettings.h"
#include "audio/AudioMixerEngine.h"
#include "outputs/StreamingEngine.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/Theme.h"
#include "ui/main/RailPopup.h"
#include "ui/main/RecordSettingsPopover.h"
#include "ui/main/TransitionControls.h"
#include "ui/panels/StreamPopover.h"

namespace qm {

namespace {
// Expanding width lets buttons fill the rail or share a row equally, while their height stays
// fixed.
QPushButton* railButton() {
    auto* button = new QPushButton;
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// The face on a button; the Record symbol stays red whatever the tint.
void showFace(QAbstractButton& button, const RailFace& face,
              std::optional<ThemeColor> symbolTint = std::nullopt) {
    // Every property is written each time, including the untinted text colour, so nothing of an
    // earlier face lingers when a button changes state.
    button.setText(face.label);
    // The symbol takes symbolTint if given, else the face's own tint, else the icon's default
    // colour. The text ignores symbolTint: an idle Record button has a red symbol with primary
    // text.
    const auto iconTint = symbolTint ? symbolTint : face.tint;
    button.setIcon(symbolIcon(face.symbol.toStdString(),
                              iconTint ? std::optional(themeColor(*iconTint)) : std::nullopt));
    button.setEnabled(face.enabled);
    button.setToolTip(face.help);
    if (face.tint)
        setTextColor(button, themeColor(*face.tint));
    else
        setForeground(button, Foreground::primary);
}
}  // namespace

ControlRail::ControlRail(Studio studio, TransitionControls* transitions,
                         std::function<void(const QString&)> openWindow, QWidget* parent)
    : RoundedPanel(blackAt(12), 10, parent),
      studio_(std::move(studio)),
      refresh_(new CoalescedRefresh(this, [this] { refresh(); })) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(12);

    transitions_ = transitions;
    // Adding the controls to the layout makes the rail their parent, so the rail destroys them
    // with itself.
    column->addWidget(transitions_);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);

    auto* recordRow = new QHBoxLayout;
    recordRow->setSpacing(8);
    record_ = railButton();
    recordSettings_ = new QToolButton;
    recordRow->addWidget(record_, 1);
    recordRow->addWidget(recordSettings_);
    column->addLayout(recordRow);
    pause_ = railButton();
    saveReplay_ = railButton();
    stream_ = railButton();
    chat_ = railButton();
    for (auto* button : {pause_, saveReplay_, stream_, chat_}) column->addWidget(button);
    showFace(*chat_,
             {"Chat", "bubble.left.and.bubble.right", std::nullopt, true,
              "Open the chat dock (Twitch/YouTube/Kick tabs — park it on a second display)"});

    auto* captureRow = new QHBoxLayout;
    captureRow->setSpacing(8);
    screenshot_ = railButton();
    showFace(*screenshot_, {"Screenshot", "camera.fill", std::nullopt, true,
                            "Save a PNG of the live Program to the recordings folder"});
    loop_ = railButton();
    // The button opens this menu when pressed, which is why loop_ has no clicked connection below.
    // Each action captures its own seconds by value, so the entry "Capture 5s loop" passes 5.
    auto* loops = new QMenu(loop_);
    for (const int seconds : {5, 10, 15}) {
        loops->addAction(QString("Capture %1s loop").arg(seconds), this,
                         [this, seconds] { studio_.recording.captureLoop(seconds); });
    }
    loop_->setMenu(loops);
    captureRow->addWidget(screenshot_, 1);
    captureRow->addWidget(loop_, 1);
    column->addLayout(captureRow);
    column->addStretch(1);

    connect(record_, &QPushButton::clicked, this, [this] { studio_.recording.toggleRecording(); });
    connect(pause_, &QPushButton::clicked, this, [this] { studio_.recording.togglePause(); });
    connect(saveReplay_, &QPushButton::clicked, this, [this] { studio_.saveReplay(); });
    connect(screenshot_, &QPushButton::clicked, this, [this] { studio_.screenshot(); });
    // The callback is moved into the connection, so openWindow must not be used after this
    // statement.
    connect(chat_, &QPushButton::clicked, this,
            [openWindow = std::move(openWindow)] { openWindow("qm-chat"); });
    connect(recordSettings_, &QToolButton::clicked, this, [this] {
        recordSettingsPopup_ = showRailPopup(*recordSettings_, studio_.makeRecordSettings());
    });
    connect(stream_, &QPushButton::clicked, this, [this] {
        // The model's callback needs the popup, which exists only after the content is built. It
        // therefore reads streamPopup_ when it runs, not when it is created, and does nothing if
        // the popup is already gone.
        auto* content = new StreamPopover(studio_.streamingController.makeStreamPanelModel([this] {
            if (streamPopup_) streamPopup_->close();
        }));
        streamPopup_ = showRailPopup(*stream_, content);
    });

    // The four sources cover what state() reads. A new field in RailState that comes from another
    // object needs a watch here too, or its button would keep an outdated face.
    refresh_->watch(&studio_.recording, &RecordingController::recordingStateChanged);
    refresh_->watch(&studio_.settings, &StudioSettings::settingsChanged);
    refresh_->watch(&studio_.audioMixer, &AudioMixerEngine::recordSelectionChanged);
    refresh_->watch(&studio_.streaming, &StreamingEngine::statesChanged);
    // Sets the first faces directly, so the rail does not wait for a change to show its state.
    refresh();
}

// Copies the values into a plain struct, so the face functions decide from one snapshot and need
// no controllers.
RailState ControlRail::state() const {
    RailState state;
    state.isRecording = studio_.recording.isRecording();
    state.recordingPaused = studio_.recording.recordingPaused();
    state.isCapturingLoop = studio_.recording.isCapturingLoop();
    state.tracksArmed = studio_.recording.hasIsolatedTracksArmed();
    state.replayEnabled = studio_.settings.replayEnabled();
    state.replayDuration = studio_.settings.replayDuration();
    state.liveCount = studio_.streaming.liveCount();
    state.connecting = studio_.streaming.hasConnectingDestination();
    return state;
}

void ControlRail::refresh() {
    const auto now = state();
    showFace(*record_, recordFace(now), ThemeColor::red);
    showFace(*recordSettings_, recordSettingsFace(now));
    // Without a recording there is no pause face: the button is hidden and keeps its last one
    // unseen until the next recording sets it again.
    const auto pause = pauseFace(now);
    pause_->setVisible(pause.has_value());
    if (pause) showFace(*pause_, *pause);
    showFace(*saveReplay_, saveReplayFace(now));
    showFace(*stream_, streamFace(now));
    showFace(*loop_, loopMenuFace(now));
}

}  // namespace qm
