/*
 * Shows the recording settings in two cards, one for the folder and one for the replay buffer.
 * Control handlers write straight to settings_ or recording_ and don't touch the other controls.
 * The change signals of those two objects lead back to refresh(), which reads the values again and
 * sets the controls, so a change made elsewhere shows up in the same way. Both card builders must
 * have run before refresh(), which uses their widgets untested.
 */
#include "shell/onboarding/RecordingPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/RecordingController.h"
#include "app/StudioSettings.h"
#include "shell/onboarding/ObButtons.h"
#include "shell/onboarding/ObCard.h"
#include "shell/onboarding/ObLabel.h"
#include "shell/onboarding/OnboardingPalette.h"
#include "shell/onboarding/PageHeader.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/SegmentedPicker.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

// The returned widget takes ownership of `below` through its layout; a caller may keep its own
// pointer for updates, as folderRow() does with path_.
QWidget* titled(const QString& title, QWidget* below) {
    auto* stack = new QWidget;
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(makeObLabel(title, obFont(13, QFont::DemiBold), obText()));
    column->addWidget(below);
    return stack;
}

// The length picker in the guide's colours, the same under any desktop theme.
void styleLengthPicker(SegmentedPicker& picker) {
    const QColor teal = themeColor(ThemeColor::teal);
    // Each arg() fills the lowest marker left, so the order of the calls matters: 1 to 3 are the
    // background, 4 to 6 the text and 7 to 9 the checked background. Only red, green and blue are
    // passed, so any alpha in these colours is dropped.
    const QString sheet =
        QStringLiteral(
            "QToolButton { padding: 3px 5px; border: 1px solid rgba(255, 255, 255, 40); "
            "background: rgb(%1, %2, %3); color: rgb(%4, %5, %6); }"
            "QToolButton:checked { background: rgb(%7, %8, %9); color: white; }")
            .arg(obRaised().red())
            .arg(obRaised().green())
            .arg(obRaised().blue())
            .arg(obText().red())
            .arg(obText().green())
            .arg(obText().blue())
            .arg(teal.red())
            .arg(teal.green())
            .arg(teal.blue());
    // Expects the picker to have a button for each replay length; replayColumn() creates it with
    // four.
    for (int i = 0; i < int(RecordingPage::kReplayLengths.size()); ++i) {
        picker.button(i)->setFont(obFont(12));
        picker.button(i)->setStyleSheet(sheet);
    }
}

}  // namespace

RecordingPage::RecordingPage(StudioSettings& settings, RecordingController& recording,
                             FolderPanel chooseFolder, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      recording_(recording),
      chooseFolder_(std::move(chooseFolder)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new PageHeader(
        QStringLiteral("Recordings & instant replay"),
        QStringLiteral("Where your files land, and whether Quillmarrow quietly remembers the last "
                       "minute of Program so you can save a highlight after it happens.")));
    column->addWidget(new ObCard(folderRow()));
    column->addWidget(new ObCard(replayColumn()));
    column->addStretch(1);

    auto* redraw = new CoalescedRefresh(this, [this] { refresh(); });
    redraw->watch(&settings_, &StudioSettings::settingsChanged);
    redraw->watch(&recording_, &RecordingController::settingsChanged);
    // Fills the controls once by hand, since no signal has arrived yet.
    refresh();
}

QWidget* RecordingPage::folderRow() {
    auto* rowWidget = new QWidget;
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* icon = new QLabel;
    icon->setPixmap(symbolPixmap("folder.fill", 16, obAccent(), devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    path_ = new ElidedLabel(Qt::ElideMiddle);
    path_->setFont(obMonoFont(11));
    setObLabelColor(*path_, obMuted());
    // With its width hint ignored, a long path cannot widen the page; the label takes the room
    // left over and cuts the path in the middle, keeping both ends readable.
    path_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(titled(QStringLiteral("Recordings folder"), path_), 1);
    useDefault_ = makeObButton(QStringLiteral("Use Default"), ObButtonStyle::plain, obMuted(), 12);
    // An empty path stands for the default folder. refresh() tests for the same empty value to
    // hide this button when there is nothing to reset.
    connect(useDefault_, &QPushButton::clicked, this,
            [this] { recording_.setRecordingsFolderPath({}); });
    row->addWidget(useDefault_, 0, Qt::AlignVCenter);
    change_ = makeObButton(QStringLiteral("Change…"), ObButtonStyle::bordered,
                           themeColor(ThemeColor::teal));
    connect(change_, &QPushButton::clicked, this, &RecordingPage::changeFolder);
    row->addWidget(change_, 0, Qt::AlignVCenter);
    return rowWidget;
}

QWidget* RecordingPage::replayColumn() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* toggleRow = new QHBoxLayout;
    toggleRow->setSpacing(10);
    QLabel* explanation = makeObLabel(
        QStringLiteral("“Save Replay” writes the last moments of Program as a clip — no recording "
                       "session needed."),
        obFont(11), obMuted(), true);
    toggleRow->addWidget(titled(QStringLiteral("Rolling replay buffer"), explanation), 1);
    replay_ = new ObSwitch;
    replay_->setAccessibleName(QStringLiteral("Rolling replay buffer"));
    // refresh() sets the switch from the setting, and a toggle caused by that already agrees with
    // it. The comparison keeps such an echo from writing the setting again.
    connect(replay_, &ObSwitch::toggled, this, [this](bool on) {
        if (on != settings_.replayEnabled()) settings_.setReplayEnabled(on);
    });
    toggleRow->addWidget(replay_, 0, Qt::AlignVCenter);
    column->addLayout(toggleRow);
    // Paired by position with kReplayLengths: index 2 is "2 minutes" here and 120 there. Change
    // the order or number of one only together with the other.
    length_ = new SegmentedPicker({QStringLiteral("30 seconds"), QStringLiteral("60 seconds"),
                                   QStringLiteral("2 minutes"), QStringLiteral("5 minutes")});
    length_->setAccessibleName(QStringLiteral("Keep the last"));
    styleLengthPicker(*length_);
    connect(length_, &SegmentedPicker::chosen, this,
            [this](int index) { settings_.setReplayDuration(kReplayLengths[std::size_t(index)]); });
    column->addWidget(length_);
    memoryNote_ =
        makeObLabel(QStringLiteral("Held compressed in memory — about 90 MB per minute at 1080p."),
                    obFont(11), obMuted(), true);
    column->addWidget(memoryNote_);
    return content;
}

void RecordingPage::changeFolder() {
    if (!chooseFolder_) return;
    // The panel is given the folder now in use. An empty result leaves the setting alone, and a
    // chosen folder reaches the label through refresh() rather than from here.
    if (auto chosen = chooseFolder_(recording_.recordingsFolderURL()))
        recording_.setRecordingsFolderPath(chosen->string());
}

void RecordingPage::refresh() {
    // The label shows the folder actually in use, while the button below goes by the stored path,
    // which is empty under the default.
    path_->setFullText(QString::fromStdString(recording_.recordingsFolderURL().string()));
    useDefault_->setVisible(!recording_.recordingsFolderPath().empty());
    replay_->setChecked(settings_.replayEnabled());
    // The length and the memory note matter only while the buffer runs, so both disappear with it.
    length_->setVisible(settings_.replayEnabled());
    memoryNote_->setVisible(settings_.replayEnabled());
    // Stays -1 when the stored duration is none of the four, such as 45. Comparing doubles with ==
    // works here because whole seconds are represented exactly: a stored 120 matches index 2.
    int segment = -1;
    for (std::size_t i = 0; i < kReplayLengths.size(); ++i)
        if (kReplayLengths[i] == settings_.replayDuration()) segment = int(i);
    length_->setCurrent(segment);
}

}  // namespace qm
