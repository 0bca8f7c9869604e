/*
 * Lets the operator choose the program file's quality and the audio and video sources recorded as
 * separate files. The constructor builds the fixed frame once, while the source rows are thrown
 * away and rebuilt from the recording controller, mixer and library. Control runs in a loop: a
 * click changes one of those objects, their change signals reach refresh_, and rebuild copies the
 * state back into the widgets. The popover therefore keeps no selection of its own, and writing
 * state into a widget must not count as a click.
 */
#include "ui/main/RecordSettingsPopover.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>

#include "app/RecordingController.h"
#include "app/SourceLibrary.h"
#include "app/StudioSettings.h"
#include "audio/AudioMixerEngine.h"
#include "control/presenter/AnnotationSource.h"
#include "scene/BaseSource.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {
// Compared with >=, so the fifth armed track already brings up the warning.
constexpr int kHeavyVideoTracks = 5;

QWidget* sectionTitle(const QString& text, std::string_view symbol) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(symbolIcon(symbol).pixmap(18, 18));
    auto* label = new QLabel(text);
    label->setFont(Font::sectionTitle());
    layout->addWidget(icon);
    layout->addWidget(label, 1);
    return row;
}

QLabel* note(const QString& text, const QFont& font, Foreground style) {
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    setForeground(*label, style);
    return label;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    return line;
}

// The state is set before the signal is connected, so building a box does not call `flip`. The
// callback gets no value: it toggles the state in the model, which works only while box and model
// agree.
QCheckBox* toggle(const QString& text, std::string_view symbol, bool on,
                  std::function<void()> flip) {
    auto* box = new QCheckBox(text);
    if (!symbol.empty()) box->setIcon(symbolIcon(symbol));
    box->setChecked(on);
    QObject::connect(box, &QCheckBox::toggled, box, [flip = std::move(flip)] { flip(); });
    return box;
}

// Clicks on a label press its check box, as they would on the box's own text.
class ClickForwarder : public QObject {
  public:
    // The label is the parent and deletes the forwarder with itself. The box is held by reference
    // and must live as long as the label can get clicks; wrappingToggle puts both in one row.
    ClickForwarder(QLabel& label, QCheckBox& box) : QObject(&label), box_(box) {
        label.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // click() acts like a press by the user: it emits toggled, and does nothing on a
            // disabled box. Returning true keeps the release from the label.
            box_.click();
            return true;
        }
        return false;
    }

  private:
    QCheckBox& box_;
};

// A check box whose label wraps within the popover's width.
QCheckBox* wrappingToggle(QLayout& column, const QString& text) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* box = new QCheckBox;
    box->setAccessibleName(text);
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    new ClickForwarder(*label, *box);
    layout->addWidget(box, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    column.addWidget(row);
    return box;
}

// Deletes the widgets at once, so pointers to them kept elsewhere dangle afterwards and must be
// reset by the caller.
void clear(QLayout& layout) {
    while (auto* item = layout.takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// Looks only at the layout's direct items and returns them in layout order. qobject_cast gives
// null for another widget type or for an item without a widget, so notes and composed rows are
// skipped.
template <class T>
std::vector<T*> widgetsOf(QLayout& layout) {
    std::vector<T*> found;
    for (int i = 0; i < layout.count(); ++i)
        if (auto* widget = qobject_cast<T*>(layout.itemAt(i)->widget())) found.push_back(widget);
    return found;
}
}  // namespace

RecordSettingsPopover::RecordSettingsPopover(RecordingController& recording,
                                             AudioMixerEngine& mixer, StudioSettings& settings,
                                             SourceLibrary& library, std::string inkSourceID,
                                             QWidget* parent)
    : QWidget(parent),
      recording_(recording),
      mixer_(mixer),
      library_(library),
      inkSourceID_(std::move(inkSourceID)),
      refresh_(new CoalescedRefresh(this, [this] { rebuild(); })) {
    setFixedSize(kWidth, kHeight);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    // The bar is always shown so that the content keeps the same width as source rows come and go.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    column->addWidget(sectionTitle("Program file", "film"));
    auto* qualityRow = new QHBoxLayout;
    qualityRow->setSpacing(6);
    qualityRow->addWidget(note("Quality", Font::bodyText(), Foreground::secondary), 0);
    quality_ = new QComboBox;
    // The text is passed with its length, so it needs no terminating null. The enum value is
    // stored as item data, and both the handler below and rebuild go by that value, not by the
    // position in the list.
    for (const auto quality : allRecordingQualities)
        quality_->addItem(QString::fromUtf8(rawValue(quality).data(), rawValue(quality).size()),
                          int(quality));
    qualityRow->addWidget(quality_, 1);
    column->addLayout(qualityRow);
    // activated is emitted only for a choice by the user, so the setCurrentIndex call in rebuild
    // does not write the quality back.
    connect(quality_, &QComboBox::activated, this, [this](int index) {
        recording_.setRecordQuality(RecordingQuality(quality_->itemData(index).toInt()));
    });
    column->addWidget(divider());

    column->addWidget(sectionTitle("Isolated audio", "waveform"));
    recordAll_ = wrappingToggle(*column, "Record every audio source as its own track");
    // Unlike activated, toggled also fires when code changes the box, which is why rebuild blocks
    // its signals.
    connect(recordAll_, &QCheckBox::toggled, this,
            [this](bool on) { mixer_.setRecordAllAudio(on); });
    // The hint and the channel rows share one widget so that rebuildAudio can hide them together.
    audioList_ = new QWidget;
    auto* audioColumn = new QVBoxLayout(audioList_);
    audioColumn->setContentsMargins(0, 0, 0, 0);
    audioColumn->addWidget(
        note("…or pick specific sources:", Font::bodyText(), Foreground::secondary));
    audioRows_ = new QVBoxLayout;
    audioColumn->addLayout(audioRows_);
    column->addWidget(audioList_);
    column->addWidget(divider());

    column->addWidget(sectionTitle("Isolated video (ISO)", "video"));
    videoRows_ = new QVBoxLayout;
    videoRows_->setSpacing(6);
    column->addLayout(videoRows_);
    column->addWidget(divider());
    column->addWidget(
        note("Each recording is a folder: program.mov, one lossless WAV per audio "
             "source, and one .mov per video source — named to match. Video "
             "records at native resolution; each ISO video is its own real-time "
             "encoder.",
             Font::detailText(), Foreground::tertiary));
    column->addStretch(1);

    // Watching starts only when the widgets that rebuild touches exist. Names are watched as well
    // as sources because the video rows show display names; the settings are needed only for this
    // signal and are not stored.
    refresh_->watch(&settings, &StudioSettings::settingsChanged);
    refresh_->watch(&library_, &SourceLibrary::sourcesChanged);
    refresh_->watch(&library_, &SourceLibrary::mediaNamesChanged);
    refresh_->watch(&recording_, &RecordingController::recordingStateChanged);
    refresh_->watch(&mixer_, &AudioMixerEngine::channelsChanged);
    refresh_->watch(&mixer_, &AudioMixerEngine::recordSelectionChanged);
    // Fills the rows the first time, without waiting for a signal.
    rebuild();
}

std::vector<QCheckBox*> RecordSettingsPopover::channelToggles() const {
    return widgetsOf<QCheckBox>(*audioRows_);
}

// The ink box sits in the same layout as the source boxes, so it is taken out here. Without live
// sources there are no boxes and the result is empty.
std::vector<QCheckBox*> RecordSettingsPopover::videoToggles() const {
    auto toggles = widgetsOf<QCheckBox>(*videoRows_);
    std::erase(toggles, ink_);
    return toggles;
}

void RecordSettingsPopover::rebuild() {
    quality_->setCurrentIndex(quality_->findData(int(recording_.recordQuality())));
    // The quality is locked during a recording; recordingStateChanged leads back here to unlock
    // it.
    quality_->setEnabled(!recording_.isRecording());
    // Without the blocker, setChecked would emit toggled and send the mixer's own value back to it
    // as if the operator had clicked.
    const QSignalBlocker blocked(recordAll_);
    recordAll_->setChecked(mixer_.recordAllAudio());
    rebuildAudio();
    rebuildVideo();
}

void RecordSettingsPopover::rebuildAudio() {
    auto& mixer = mixer_;
    // Picking single sources has no meaning while all are recorded, so the list is hidden, but its
    // rows are still rebuilt and stay current.
    audioList_->setVisible(!mixer.recordAllAudio());
    clear(*audioRows_);
    for (const auto& channel : mixer.channels()) {
        audioRows_->addWidget(toggle(QString::fromStdString(channel.name), channel.icon,
                                     mixer.recordAudioIDs().count(channel.id) > 0,
                                     [&mixer, id = channel.id] { mixer.toggleRecordAudio(id); }));
    }
}

void RecordSettingsPopover::rebuildVideo() {
    clear(*videoRows_);
    // clear has just deleted the widgets these pointers named. They stay null unless set again
    // below, so null means that the widget is not on show.
    ink_ = nullptr;
    noVideo_ = warning_ = nullptr;
    const auto live = library_.liveInputSources();
    if (live.empty()) {
        noVideo_ = note("No live video sources to record.", Font::bodyText(), Foreground::tertiary);
        videoRows_->addWidget(noVideo_);
        // Leaves before the ink box is made: with no live source, ink is not offered either and no
        // warning appears, whatever is armed.
        return;
    }
    const auto& armed = recording_.recordVideoIDs();
    for (const auto& source : live) {
        videoRows_->addWidget(
            toggle(QString::fromStdString(library_.displayNameForSource(source->id())),
                   symbol(source->kind()), armed.count(source->id()) > 0,
                   [this, id = source->id()] { recording_.toggleRecordVideoID(id); }));
    }
    // Ink is armed through the same id set as the video sources, so it counts as a track: four
    // armed sources plus ink make five and bring up the warning.
    ink_ = toggle("Presenter Ink (annotations only)", "pencil.and.outline",
                  armed.count(inkSourceID_) > 0,
                  [this] { recording_.toggleRecordVideoID(inkSourceID_); });
    videoRows_->addWidget(ink_);
    // Counts the whole armed set, not the checked boxes above, so an armed id without a row counts
    // too.
    if (armed.size() >= kHeavyVideoTracks) {
        warning_ =
            note(QString::number(armed.size()) + " video tracks is heavy — watch CPU and disk.",
                 Font::detailText(), Foreground::primary);
        setTextColor(*warning_, themeColor(ThemeColor::orange));
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* icon = new QLabel;
        icon->setPixmap(symbolIcon("exclamationmark.triangle.fill", themeColor(ThemeColor::orange))
                            .pixmap(16, 16));
        layout->addWidget(icon);
        layout->addWidget(warning_, 1);
        // Only the label is remembered; the row around it owns both label and icon, and the next
        // clear deletes them with it.
        videoRows_->addWidget(row);
    }
}

}  // namespace qm
