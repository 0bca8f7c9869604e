/*
 * Keeps the mixer's widgets matched to the engine's channels and monitors, the output devices and
 * the panel's state. Changes lead to one refresh, which rebuilds the body if the arrangement
 * changed, adds and drops strips and outputs by id, lays the pieces out again if their list
 * differs, and opens or closes the rename dialog. Widgets that still have their row are reused
 * between refreshes. A change of arrangement throws the whole body away.
 */
#include "ui/mixer/AudioMixer.h"

#include <QDialog>
#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "audio/AudioMixerEngine.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/mixer/AddOutputCard.h"
#include "ui/mixer/ChannelStrip.h"
#include "ui/mixer/MixerHeader.h"
#include "ui/mixer/MixerModelActions.h"
#include "ui/mixer/MixerPanelActions.h"
#include "ui/mixer/MonitorRow.h"
#include "ui/mixer/OutputActions.h"
#include "ui/mixer/OutputColumns.h"
#include "ui/mixer/OutputsDivider.h"
#include "ui/mixer/ProgramRow.h"
#include "ui/mixer/RenameDialog.h"

namespace qm {

namespace {

// Below this width the channel rows narrow their headers and meters to fit a small window.
constexpr int kCompactBelow = 760;

// Collapsed wins: while it is set, the vertical setting makes no difference.
MixerArrangement chosenArrangement(const MixerPanelActions& actions) {
    if (actions.collapsed()) return MixerArrangement::collapsed;
    return actions.vertical() ? MixerArrangement::vertical : MixerArrangement::horizontal;
}

}  // namespace

AudioMixer::AudioMixer(AudioMixerEngine& engine, MixerModelActions& model,
                       MixerPanelActions& actions, QWidget* parent)
    : RoundedPanel(RoundedPanel::blackAt(12), 8, parent),
      engine_(engine),
      model_(model),
      actions_(actions),
      header_(new MixerHeader(engine, actions, model, this)),
      frame_(new QVBoxLayout(this)) {
    setObjectName("AudioMixer");
    frame_->setContentsMargins(8, 8, 8, 8);
    frame_->setSpacing(4);
    frame_->addWidget(header_);
    keepActiveAppearance(*this);
    // The signals share one refresh that compares the present state with what is on show, so it
    // needn't know which of them fired.
    auto* refresh = new CoalescedRefresh(this, [this] { this->refresh(); });
    refresh->watch(&engine, &AudioMixerEngine::channelsChanged);
    refresh->watch(&engine, &AudioMixerEngine::monitorsChanged);
    refresh->watch(&engine, &AudioMixerEngine::offlineChannelsChanged);
    refresh->watch(&engine, &AudioMixerEngine::channelFiltersChanged);
    refresh->watch(&engine, &AudioMixerEngine::sfxPlayingChanged);
    refresh->watch(&engine, &AudioMixerEngine::programChanged);
    refresh->watch(&engine, &AudioMixerEngine::micAuthorizedChanged);
    refresh->watch(&model, &MixerModelActions::devicesChanged);
    refresh->watch(&actions, &MixerPanelActions::stateChanged);
    this->refresh();
}

AudioMixer::~AudioMixer() {
    // The dialog's callbacks hold this, so it goes while the mixer's members still exist.
    if (renameDialog_) delete renameDialog_.data();
}

void AudioMixer::refreshNow() { refresh(); }

// The order matters. arrange makes the body and layout the next steps put widgets in, the two
// updates make the widgets that layOut places, and layOut has to run in the same pass because it
// drops removed widgets from the layout.
void AudioMixer::refresh() {
    const MixerArrangement wanted = chosenArrangement(actions_);
    // arranged_ covers the first call, when there is no body yet, whatever arrangement_ holds.
    if (!arranged_ || wanted != arrangement_) arrange(wanted);
    header_->refresh();
    updateChannels();
    updateOutputs();
    layOut();
    followDialogs();
}

void AudioMixer::arrange(MixerArrangement arrangement) {
    arranged_ = true;
    arrangement_ = arrangement;
    // The strips, outputs, divider and add button belong to the old body and die with it, so every
    // pointer to them is dropped before the delete. The program pointers are set again in both
    // branches below.
    strips_.clear();
    monitors_.clear();
    // Makes updateOutputs hand the device list to the new program widget even if the list itself
    // hasn't changed.
    devicesShown_ = false;
    // Without this, layOut would call removeWidget with pointers to deleted widgets.
    laidOut_.clear();
    divider_ = nullptr;
    addOutput_ = nullptr;
    console_ = nullptr;
    delete body_;
    body_ = new QWidget(this);
    frame_->addWidget(body_);
    if (arrangement == MixerArrangement::vertical) {
        auto* outer = new QVBoxLayout(body_);
        outer->setContentsMargins(0, 0, 0, 0);
        console_ = new QScrollArea(body_);
        console_->setObjectName("MixerConsole");
        console_->setFrameShape(QFrame::NoFrame);
        console_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Both bars are hidden, but the horizontal one still holds the scroll position, which
        // eventFilter moves.
        console_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        console_->setWidgetResizable(true);
        console_->viewport()->setAutoFillBackground(false);
        // Wheel events reach the viewport and not the scroll area, so the filter goes there.
        console_->viewport()->installEventFilter(this);
        auto* row = new QWidget;
        row->setAutoFillBackground(false);
        bodyLayout_ = new QHBoxLayout(row);
        bodyLayout_->setContentsMargins(0, 2, 0, 2);
        bodyLayout_->setSpacing(8);
        console_->setWidget(row);
        outer->addWidget(console_);
        programRow_ = nullptr;
        programColumn_ = new ProgramColumn(engine_, row);
        divider_ = makeOutputsDivider();
        auto* card = new AddOutputCard(row);
        card->setObjectName("AddOutputTile");
        card->setToolTip(tr("Add output"));
        card->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        connect(card, &QAbstractButton::clicked, this, [this] { addMonitor(engine_); });
        addOutput_ = card;
    } else {
        bodyLayout_ = new QVBoxLayout(body_);
        bodyLayout_->setContentsMargins(0, 0, 0, 0);
        bodyLayout_->setSpacing(4);
        programColumn_ = nullptr;
        programRow_ = new ProgramRow(engine_, body_);
        programRow_->setObjectName("ProgramRow");
        // Collapsed gets neither divider nor add button; both stay null and pieces() leaves them
        // out.
        if (arrangement == MixerArrangement::horizontal) {
            auto* line = new QFrame(body_);
            line->setObjectName("ChannelsDivider");
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Plain);
            line->setContentsMargins(0, 2, 0, 2);
            setForeground(*line, Foreground::tertiary);
            divider_ = line;
            addOutput_ = makeAddMonitorButton();
        }
    }
    // A child made after its parent became visible stays hidden until it is shown.
    body_->show();
}

// The divider has no parent here. layOut gives it one when it adds it to the console's row, later
// in the same refresh.
QWidget* AudioMixer::makeOutputsDivider() {
    auto* divider = new OutputsDivider;
    divider->setObjectName("OutputsSeparator");
    divider->setContentsMargins(2, 0, 2, 0);
    return divider;
}

QWidget* AudioMixer::makeAddMonitorButton() {
    auto* button = new QToolButton(body_);
    button->setObjectName("AddMonitorButton");
    button->setAutoRaise(true);
    button->setText(tr("Add monitor output"));
    button->setIcon(symbolIcon("plus.circle", foregroundColor(Foreground::secondary)));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFont(textFont(TextStyle::caption2));
    setForeground(*button, Foreground::secondary);
    connect(button, &QToolButton::clicked, this, [this] { addMonitor(engine_); });
    return button;
}

// Matches strips to the engine's channels by id: strips without a channel go, new channels get a
// strip, and every strip is then shown its current row. Order is left to pieces().
void AudioMixer::updateChannels() {
    const auto& rows = engine_.channels();
    // No channels are shown when collapsed, and arrange has already emptied strips_.
    if (arrangement_ == MixerArrangement::collapsed) return;
    for (auto it = strips_.begin(); it != strips_.end();) {
        const bool kept = std::any_of(rows.begin(), rows.end(),
                                      [&](const ChannelInfo& row) { return row.id == it->first; });
        if (kept) {
            ++it;
            continue;
        }
        // Hidden at once but deleted from the event loop, since layOut still has to take it out of
        // the layout in this refresh, and the refresh may have begun in one of the strip's own
        // handlers.
        it->second->hide();
        it->second->deleteLater();
        it = strips_.erase(it);
    }
    const StripForm form =
        arrangement_ == MixerArrangement::vertical ? StripForm::column : StripForm::row;
    QWidget* holder = console_ ? console_->widget() : body_;
    for (const auto& row : rows) {
        // Looking up an unknown id inserts a null pointer, which marks the strip as still to be
        // built.
        auto& strip = strips_[row.id];
        if (!strip) {
            strip = new ChannelStrip(form, engine_, actions_, model_, row.id, holder);
            // resizeEvent reaches only strips that exist, so a new one is told the current state
            // here.
            strip->setCompact(compact());
        }
        strip->showRow(row);
    }
}

void AudioMixer::updateOutputs() {
    // The outputs follow the engine themselves; they are handed the device list when it changes.
    const auto devices = model_.audioOutputDevices();
    // True on the first pass after arrange as well as when the list differs. Existing outputs get
    // the list only then; a newly made one is given it at once.
    const bool newDevices = !devicesShown_ || devices != devices_;
    devices_ = devices;
    devicesShown_ = true;
    if (newDevices && programRow_) programRow_->setOutputDevices(devices);
    if (newDevices && programColumn_) programColumn_->setOutputDevices(devices);
    const auto& rows = engine_.monitors();
    for (auto it = monitors_.begin(); it != monitors_.end();) {
        const bool kept = std::any_of(rows.begin(), rows.end(),
                                      [&](const MonitorInfo& row) { return row.id == it->first; });
        if (kept) {
            ++it;
            continue;
        }
        it->second->hide();
        it->second->deleteLater();
        it = monitors_.erase(it);
    }
    const auto rename = [this](const MonitorInfo& row) { actions_.beginRenameMonitor(row); };
    for (const auto& row : rows) {
        auto& widget = monitors_[row.id];
        if (arrangement_ == MixerArrangement::vertical) {
            // monitors_ holds columns in the vertical arrangement and rows in the other two. The
            // cast is right only because arrange empties the map whenever the arrangement changes;
            // a null pointer stays null through it.
            auto* column = static_cast<MonitorColumn*>(widget);
            if (!column) {
                column = new MonitorColumn(engine_, row.id, console_->widget());
                column->onRenameRequested = rename;
                column->setOutputDevices(devices);
                widget = column;
            } else if (newDevices) {
                column->setOutputDevices(devices);
            }
        } else {
            auto* monitorRow = static_cast<MonitorRow*>(widget);
            if (!monitorRow) {
                monitorRow = new MonitorRow(engine_, row.id, body_);
                monitorRow->setObjectName("MonitorRow");
                monitorRow->onRenameRequested = rename;
                monitorRow->setOutputDevices(devices);
                widget = monitorRow;
            } else if (newDevices) {
                monitorRow->setOutputDevices(devices);
            }
        }
    }
}

// Gives the body's widgets in display order, with channels and monitors in the engine's order.
// Horizontal with two channels and one monitor gives strip, strip, divider, program row, monitor
// row, add button. Null pointers are skipped, so one sequence serves all three arrangements.
std::vector<QWidget*> AudioMixer::pieces() const {
    std::vector<QWidget*> pieces;
    const auto add = [&pieces](QWidget* widget) {
        if (widget) pieces.push_back(widget);
    };
    if (arrangement_ != MixerArrangement::collapsed) {
        for (const auto& row : engine_.channels()) {
            const auto found = strips_.find(row.id);
            if (found != strips_.end()) add(found->second);
        }
        add(divider_);
    }
    add(programRow_);
    add(programColumn_);
    for (const auto& row : engine_.monitors()) {
        const auto found = monitors_.find(row.id);
        if (found != monitors_.end()) add(found->second);
    }
    add(addOutput_);
    return pieces;
}

void AudioMixer::layOut() {
    const std::vector<QWidget*> wanted = pieces();
    // Most signals change values and not the set or order of widgets; the layout is then left
    // alone.
    if (wanted == laidOut_) return;
    // This takes widgets out of the layout without deleting them. What remains is the stretch from
    // an earlier console pass, which the next loop deletes.
    for (QWidget* widget : laidOut_) bodyLayout_->removeWidget(widget);
    while (QLayoutItem* rest = bodyLayout_->takeAt(0)) delete rest;
    laidOut_ = wanted;
    const bool console = arrangement_ == MixerArrangement::vertical;
    for (QWidget* widget : laidOut_) {
        // In the console, strips and output columns sit at the top and the divider is centred; the
        // add card gets an empty alignment so that it fills the height.
        if (console)
            bodyLayout_->addWidget(widget, 0,
                                   widget == divider_     ? Qt::AlignVCenter
                                   : widget == addOutput_ ? Qt::Alignment()
                                                          : Qt::AlignTop);
        else
            bodyLayout_->addWidget(widget);
        widget->show();
    }
    if (console) {
        bodyLayout_->addStretch(1);
        QWidget* row = console_->widget();
        row->adjustSize();
        // The console is made as high as its row asks for, leaving only sideways scrolling.
        console_->setFixedHeight(row->sizeHint().height());
    }
}

// Turns the rename the actions ask for into a key and compares it with the open dialog's. The
// prefix keeps a source and an output with the same id apart: "source:a" is not "output:a". An
// empty key means no dialog is wanted.
void AudioMixer::followDialogs() {
    std::string wanted;
    if (actions_.renamingID())
        wanted = "source:" + *actions_.renamingID();
    else if (actions_.renamingMonitorID())
        wanted = "output:" + *actions_.renamingMonitorID();
    // The dialog for this very rename is already open; leaving it keeps what the user has typed
    // through a refresh.
    if (renameDialog_ && renameDialogFor_ == wanted) return;
    if (renameDialog_) {
        QDialog* open = renameDialog_;
        // Closing a visible QDialog rejects it, which can run other code. The member is cleared
        // first, so that code doesn't find the old dialog still registered.
        renameDialog_ = nullptr;
        open->close();
    }
    renameDialogFor_ = wanted;
    if (wanted.empty()) return;
    const bool source = actions_.renamingID().has_value();
    const QString text = QString::fromStdString(actions_.renameText());
    if (source) {
        renameDialog_ = makeRenameDialog(
            this, tr("Rename source"),
            tr("Give this audio source a friendly name (e.g. “Main Mic”)."), text,
            [this](const QString& name) {
                // The confirm call takes no name, so the typed text has to be stored before it.
                actions_.setRenameText(name.toStdString());
                actions_.confirmRename();
            },
            [this] { actions_.cancelRename(); });
    } else {
        renameDialog_ = makeRenameDialog(
            this, tr("Rename output"),
            tr("Name this monitor output (e.g. “Headphones”, “Speakers”, “Back room”)."), text,
            [this](const QString& name) {
                actions_.setRenameText(name.toStdString());
                actions_.confirmRenameMonitor();
            },
            [this] { actions_.cancelRenameMonitor(); });
    }
    renameDialog_->show();
}

ChannelStrip* AudioMixer::strip(const std::string& channelID) const {
    const auto found = strips_.find(channelID);
    return found == strips_.end() ? nullptr : found->second;
}

MonitorRow* AudioMixer::monitorRow(const std::string& monitorID) const {
    // The map holds columns in this arrangement, and casting one to a row would be wrong.
    // monitorColumn has the opposite check.
    if (arrangement_ == MixerArrangement::vertical) return nullptr;
    const auto found = monitors_.find(monitorID);
    return found == monitors_.end() ? nullptr : static_cast<MonitorRow*>(found->second);
}

MonitorColumn* AudioMixer::monitorColumn(const std::string& monitorID) const {
    if (arrangement_ != MixerArrangement::vertical) return nullptr;
    const auto found = monitors_.find(monitorID);
    return found == monitors_.end() ? nullptr : static_cast<MonitorColumn*>(found->second);
}

// The limit itself is not compact: 759 is, 760 isn't.
bool AudioMixer::compact() const { return width() < kCompactBelow; }

void AudioMixer::resizeEvent(QResizeEvent* event) {
    RoundedPanel::resizeEvent(event);
    for (const auto& [id, strip] : strips_) strip->setCompact(compact());
}

bool AudioMixer::eventFilter(QObject* watched, QEvent* event) {
    // The console scrolls sideways only: a vertical wheel moves it left and right.
    if (console_ && watched == console_->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        QScrollBar* bar = console_->horizontalScrollBar();
        // A sideways delta takes precedence over a vertical one. One wheel notch up is 120, so a
        // bar at 300 goes to 180, further left; setValue keeps the result within the bar's range.
        bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()));
        // Consumes the event, so the scroll area doesn't handle the same wheel step again.
        return true;
    }
    return RoundedPanel::eventFilter(watched, event);
}

}  // namespace qm
