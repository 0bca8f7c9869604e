/*
 * Draws the program output and each monitor output as vertical strips with a header, device
 * picker, fader, meter, gain readout and mute button. Both columns share the layout, readout and
 * painting helpers and differ in their source: the program column reads the engine directly, while
 * a monitor column finds its row by id and works on a copy. A fader movement goes to the engine
 * and at once to the readout; engine signals lead to refresh(), which skips a fader being dragged
 * and an open device list. Releasing the fader flushes the pending saves.
 */
#include "ui/mixer/OutputColumns.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "audio/AudioMixerEngine.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/mixer/DevicePicker.h"
#include "ui/mixer/MeterPainting.h"
#include "ui/mixer/MonitorDeviceCell.h"
#include "ui/mixer/OutputActions.h"
#include "ui/mixer/OutputMeter.h"
#include "ui/mixer/SliderScale.h"
#include "ui/mixer/StripControls.h"
#include "ui/mixer/StripHeader.h"
#include "ui/mixer/StripMuteLabel.h"
#include "ui/mixer/VerticalFader.h"

namespace qm {

namespace {

// Shared by both kinds of column, so program and monitor strips are equally wide.
constexpr int kColumnWidth = 150;

QLabel* makeReadout(QWidget* parent) {
    auto* readout = makePlainLabel({}, parent);
    QFont digits = textFont(TextStyle::caption);
    digits.setWeight(QFont::Medium);
    readout->setFont(digits);
    readout->setAlignment(Qt::AlignCenter);
    setForeground(*readout, Foreground::secondary);
    return readout;
}

QVBoxLayout* columnLayout(QWidget& column) {
    column.setFixedWidth(kColumnWidth);
    // Constructing the layout with the column installs it there, and the column owns it from then
    // on.
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(7);
    return layout;
}

// The column's card and its header's band in the column's colour.
void paintColumn(QWidget& column, const QWidget& header, const QColor& color, bool muted) {
    QPainter painter(&column);
    painter.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen is centred on its path, so the half-pixel inset makes the border fill whole
    // pixels. For a column 150 wide the path runs from 0.5 to 149.5, and the left edge covers 0 to
    // 1.
    const QRectF box = QRectF(column.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Muting strengthens the card's tint from 0.06 to 0.16; border and header band stay the same.
    fillRounded(painter, box, 8, withOpacity(color, muted ? 0.16 : 0.06));
    painter.setPen(QPen(withOpacity(color, 0.4), 1));
    painter.drawRoundedRect(box, 8, 8);
    // The band reaches 6 pixels beyond the header on each side. With the layout's margin of 8 it
    // starts 2 pixels inside the column's edge.
    fillRounded(painter, QRectF(header.geometry()).adjusted(-6, -6, 6, 6), 6,
                withOpacity(color, 0.2));
}

}  // namespace

// The meter handed to StripControls decides the type that refresh() casts to, so the two must be
// changed together.
ProgramColumn::ProgramColumn(AudioMixerEngine& engine, QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      header_(new StripHeader("dot.radiowaves.left.and.right", themeColor(ThemeColor::red),
                              tr("Program"), this)),
      picker_(new ProgramOutputPicker(this)),
      controls_(new StripControls(new ProgramMeterColumn(engine), this)),
      readout_(makeReadout(this)),
      mute_(new StripMuteLabel(this)) {
    setObjectName("ProgramColumn");
    auto* layout = columnLayout(*this);
    // The spacing above and below the header makes room for the painted band, which extends past
    // the header's own geometry.
    layout->addSpacing(6);
    layout->addWidget(header_);
    layout->addSpacing(6);
    layout->addWidget(picker_);
    layout->addWidget(controls_, 0, Qt::AlignHCenter);
    layout->addWidget(readout_);
    // Takes up the spare height, so the mute button stays at the bottom of the column.
    layout->addStretch(1);
    layout->addWidget(mute_);

    VerticalFader& fader = controls_->fader();
    connect(&fader, &ValueSlider::valueMoved, this, [this](float gain) {
        setMasterGain(engine_, gain);
        // The readout is set here because refresh() leaves it alone while the fader is held down.
        readout_->setText(QString::fromStdString(gainReadout(gain)));
    });
    connect(&fader, &QSlider::sliderReleased, this, [this] { engine_.flushPendingSaves(); });
    connect(mute_, &QPushButton::clicked, this, [this] { toggleProgramMute(engine_); });
    picker_->onChosen = [this](std::optional<AudioOutputDevice> device) {
        selectProgramOutput(engine_, std::move(device));
    };
    auto* refresh = new CoalescedRefresh(this, [this] { this->refresh(); });
    refresh->watch(&engine_, &AudioMixerEngine::programChanged);
    // Draws the engine's present state at once; the picker has no devices to offer until
    // setOutputDevices() is called.
    this->refresh();
}

void ProgramColumn::setOutputDevices(const std::vector<AudioOutputDevice>& devices) {
    // Stored so that a refresh caused by the engine can fill the picker again.
    devices_ = devices;
    refresh();
}

void ProgramColumn::refresh() {
    const bool muted = engine_.programMuted();
    mute_->showState(muted ? tr("Muted") : tr("Mute all"), muted);
    // An unchecked cast, valid because the constructor passed a ProgramMeterColumn to these
    // controls.
    auto& meter = static_cast<ProgramMeterColumn&>(controls_->meter());
    meter.setMuted(muted);
    VerticalFader& fader = controls_->fader();
    // Handle and readout are skipped together during a drag, so the number keeps matching the
    // handle and not an older engine value.
    if (!fader.isSliderDown()) {
        fader.setValue(engine_.programMasterGain());
        readout_->setText(QString::fromStdString(gainReadout(engine_.programMasterGain())));
    }
    // An open list is not refilled under the user's pointer.
    if (!picker_->view()->isVisible()) picker_->showChoice(devices_, engine_.programOutput());
    update();
}

void ProgramColumn::paintEvent(QPaintEvent*) {
    // The mute state is read when painting, so refresh() only has to request the repaint.
    paintColumn(*this, *header_, themeColor(ThemeColor::red), engine_.programMuted());
}

// The meter is given id_ since monitorID has been moved from by then, so id_ must be declared
// ahead of controls_.
MonitorColumn::MonitorColumn(AudioMixerEngine& engine, std::string monitorID, QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      id_(std::move(monitorID)),
      header_(new StripHeader("headphones", themeColor(ThemeColor::blue), {}, this)),
      device_(new MonitorDeviceCell(this)),
      controls_(new StripControls(new MonitorMeterColumn(engine, id_), this)),
      readout_(makeReadout(this)),
      mute_(new StripMuteLabel(this)),
      remove_(new RemoveOutputLabel(this)) {
    setObjectName("MonitorColumn");
    auto* layout = columnLayout(*this);
    layout->addSpacing(6);
    layout->addWidget(header_);
    layout->addSpacing(6);
    layout->addWidget(device_);
    layout->addWidget(controls_, 0, Qt::AlignHCenter);
    layout->addWidget(readout_);
    layout->addStretch(1);
    layout->addWidget(mute_);
    layout->addWidget(remove_);
    // Double clicks on the header are caught in eventFilter(), which asks for the rename.
    header_->installEventFilter(this);
    header_->setToolTip(tr("Double-click to rename"));

    VerticalFader& fader = controls_->fader();
    connect(&fader, &ValueSlider::valueMoved, this, [this](float gain) {
        // row_ is read when the fader moves, so the gain goes to the row last copied from the
        // engine.
        setMonitorGain(engine_, row_, gain);
        readout_->setText(QString::fromStdString(gainReadout(gain)));
    });
    connect(&fader, &QSlider::sliderReleased, this, [this] { engine_.flushPendingSaves(); });
    connect(mute_, &QPushButton::clicked, this, [this] { toggleMonitorMute(engine_, row_); });
    connect(remove_, &QPushButton::clicked, this, [this] { engine_.removeMonitorOutput(row_.id); });
    device_->picker().onChosen = [this](std::optional<AudioOutputDevice> device) {
        selectMonitorDevice(engine_, row_, std::move(device));
    };
    auto* refresh = new CoalescedRefresh(this, [this] { this->refresh(); });
    refresh->watch(&engine_, &AudioMixerEngine::monitorsChanged);
    this->refresh();
}

void MonitorColumn::setOutputDevices(const std::vector<AudioOutputDevice>& devices) {
    devices_ = devices;
    refresh();
}

void MonitorColumn::refresh() {
    const auto& rows = engine_.monitors();
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [this](const MonitorInfo& each) { return each.id == id_; });
    // A removed output keeps its last look until the panel drops the column.
    if (found == rows.end()) return;
    // The copy keeps the handlers and paintEvent() independent of the engine's own list, which may
    // change or lose this entry.
    row_ = *found;
    header_->setTitle(QString::fromStdString(row_.name));
    mute_->showState(row_.muted ? tr("Muted") : tr("Mute"), row_.muted);
    // Valid only while the constructor builds these controls with a MonitorMeterColumn.
    static_cast<MonitorMeterColumn&>(controls_->meter()).setMuted(row_.muted);
    VerticalFader& fader = controls_->fader();
    if (!fader.isSliderDown()) {
        fader.setValue(row_.gain);
        readout_->setText(QString::fromStdString(gainReadout(row_.gain)));
    }
    // showRow() updates the picker and the badge together, so while the list is open a change of
    // connection is not shown in the badge either.
    if (!device_->picker().view()->isVisible()) device_->showRow(devices_, row_);
    // No spacer stands in for a hidden button here; the stretch above absorbs the height.
    remove_->setVisible(row_.removable);
    update();
}

bool MonitorColumn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header_ && event->type() == QEvent::MouseButtonDblClick) {
        if (onRenameRequested) onRenameRequested(row_);
        // Consumed whether or not a rename handler is set; other events go on to the base class.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MonitorColumn::paintEvent(QPaintEvent*) {
    // Uses the copied row, so an output that has been removed keeps its last tint.
    paintColumn(*this, *header_, themeColor(ThemeColor::blue), row_.muted);
}

}  // namespace qm
