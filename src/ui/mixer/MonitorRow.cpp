/*
 * Builds one monitor output's row of controls and keeps it in step with the engine. The row is
 * found by its fixed id and copied into row_, which the controls' handlers read when they fire.
 * User input goes to the engine through the output actions, and the engine's monitorsChanged
 * signal leads back to refresh(). Controls the user is holding, the slider and the open device
 * list, are left alone during a refresh.
 */
#include "ui/mixer/MonitorRow.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <algorithm>

#include "audio/AudioMixerEngine.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/mixer/DevicePicker.h"
#include "ui/mixer/DisconnectedBadge.h"
#include "ui/mixer/MeterPainting.h"
#include "ui/mixer/OutputActions.h"
#include "ui/mixer/StripMuteLabel.h"
#include "ui/mixer/ValueSlider.h"

namespace qm {

// The meter is built from id_ because monitorID has already been moved from. This relies on id_
// being declared before meter_ in the class, as members are initialised in declaration order.
MonitorRow::MonitorRow(AudioMixerEngine& engine, std::string monitorID, QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      id_(std::move(monitorID)),
      mute_(new StripMuteLabel(this)),
      headphones_(new QLabel(this)),
      name_(makePlainLabel({}, this)),
      slider_(new ValueSlider(Qt::Horizontal, SliderScale::perUnit(0, 1), this)),
      meter_(new MonitorMeter(engine, id_, this)),
      badge_(new DisconnectedBadge(this)),
      picker_(new MonitorDevicePicker(this)),
      remove_(new QToolButton(this)),
      spacer_(new QWidget(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(8);
    mute_->setMinimumWidth(64);
    mute_->setMaximumWidth(100);
    QFont bold = textFont(TextStyle::callout);
    bold.setBold(true);
    name_->setFont(bold);
    name_->setFixedWidth(90);
    name_->setToolTip(tr("Double-click to rename"));
    // A QLabel has no double-click signal, so its events are routed through this row's
    // eventFilter().
    name_->installEventFilter(this);
    meter_->setFixedWidth(48);
    remove_->setAutoRaise(true);
    remove_->setIcon(symbolIcon("minus.circle", foregroundColor(Foreground::secondary)));
    remove_->setToolTip(tr("Remove this output"));
    remove_->setFixedSize(18, 18);
    // As wide as the remove button, whose place it takes on rows that cannot be removed, so that
    // columns line up between rows.
    spacer_->setFixedSize(18, 1);
    layout->addWidget(mute_);
    layout->addWidget(headphones_);
    layout->addWidget(name_);
    layout->addWidget(badge_);
    // The slider alone has a stretch factor and so takes up the spare width.
    layout->addWidget(slider_, 1);
    layout->addWidget(meter_);
    layout->addWidget(picker_);
    layout->addWidget(remove_);
    layout->addWidget(spacer_);

    // The lambda captures `this`, not the row, so it acts on the row as last refreshed rather than
    // as it was at construction.
    connect(mute_, &QPushButton::clicked, this, [this] { toggleMonitorMute(engine_, row_); });
    connect(slider_, &ValueSlider::valueMoved, this,
            [this](float gain) { setMonitorGain(engine_, row_, gain); });
    connect(slider_, &QSlider::sliderReleased, this, [this] { engine_.flushPendingSaves(); });
    picker_->onChosen = [this](std::optional<AudioOutputDevice> device) {
        selectMonitorDevice(engine_, row_, std::move(device));
    };
    connect(remove_, &QToolButton::clicked, this, [this] { engine_.removeMonitorOutput(row_.id); });
    auto* refresh = new CoalescedRefresh(this, [this] { this->refresh(); });
    refresh->watch(&engine_, &AudioMixerEngine::monitorsChanged);
    // Shows the first state without waiting for a signal. The device list is still empty here and
    // arrives with setOutputDevices().
    this->refresh();
}

void MonitorRow::setOutputDevices(const std::vector<AudioOutputDevice>& devices) {
    // Kept as a copy because refreshes started by the engine bring no device list with them.
    devices_ = devices;
    refresh();
}

QColor MonitorRow::headphonesTint() const {
    return row_.connected ? foregroundColor(Foreground::secondary) : themeColor(ThemeColor::orange);
}

void MonitorRow::refresh() {
    const auto& rows = engine_.monitors();
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [this](const MonitorInfo& each) { return each.id == id_; });
    // A removed output keeps its last look until the panel drops the row.
    if (found == rows.end()) return;
    // A copy, so the handlers still have a valid row after the engine changes or drops its own.
    row_ = *found;
    mute_->showState(row_.muted ? tr("Muted") : tr("Mute"), row_.muted);
    headphones_->setPixmap(symbolPixmap("headphones", 16, headphonesTint(), devicePixelRatioF()));
    name_->setText(QString::fromStdString(row_.name));
    // Setting the value during a drag would pull the handle away from the user's pointer.
    if (!slider_->isSliderDown()) slider_->setValue(row_.gain);
    meter_->setMuted(row_.muted);
    // Refilling an open list would change the entries while the user is choosing; a refresh after
    // it closes catches up.
    if (!picker_->view()->isVisible()) picker_->showChoice(devices_, row_.deviceUID);
    badge_->setVisible(!row_.connected);
    // Exactly one of the button and the spacer is shown, so the row's end stays 18 pixels wide.
    remove_->setVisible(row_.removable);
    spacer_->setVisible(!row_.removable);
    // The muted tint is painted from row_, so a changed mute state needs a repaint.
    update();
}

bool MonitorRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == name_ && event->type() == QEvent::MouseButtonDblClick) {
        if (onRenameRequested) onRenameRequested(row_);
        // The double click is consumed even when no rename handler is set.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MonitorRow::paintEvent(QPaintEvent*) {
    if (!row_.muted) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRounded(painter, QRectF(rect()), 6, withOpacity(themeColor(ThemeColor::red), 0.14));
}

}  // namespace qm
