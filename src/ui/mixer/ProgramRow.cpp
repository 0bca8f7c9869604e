/*
 * Lays out the program output's controls in one horizontal row and keeps them in step with the
 * engine. User input goes out through the handlers connected in the constructor; state comes back
 * when the engine signals a program change, which leads to a refresh that reads everything from
 * the engine again. The device list is the exception: it is handed in from outside and kept here,
 * so that later refreshes can fill the picker without asking for it.
 */
#include "ui/mixer/ProgramRow.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QPainter>

#include "audio/AudioMixerEngine.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/mixer/DevicePicker.h"
#include "ui/mixer/DisconnectedBadge.h"
#include "ui/mixer/MeterPainting.h"
#include "ui/mixer/OutputActions.h"
#include "ui/mixer/PulsingSymbol.h"
#include "ui/mixer/StripMuteLabel.h"
#include "ui/mixer/ValueSlider.h"

namespace qm {

ProgramRow::ProgramRow(AudioMixerEngine& engine, QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      mute_(new StripMuteLabel(this)),
      symbol_(new PulsingSymbol("dot.radiowaves.left.and.right", 16, this)),
      slider_(new ValueSlider(Qt::Horizontal, SliderScale::perUnit(0, 1), this)),
      meter_(new ProgramMeter(engine, std::nullopt, this)),
      badge_(new DisconnectedBadge(this)),
      picker_(new ProgramOutputPicker(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(8);
    mute_->setMinimumWidth(64);
    mute_->setMaximumWidth(100);
    auto* title = makePlainLabel(tr("Program"), this);
    QFont bold = textFont(TextStyle::callout);
    bold.setBold(true);
    title->setFont(bold);
    title->setFixedWidth(90);
    meter_->setFixedWidth(48);
    auto* spacer = new QWidget(this);
    spacer->setFixedSize(18, 1);
    layout->addWidget(mute_);
    layout->addWidget(symbol_);
    layout->addWidget(title);
    // The slider alone has a stretch factor, so it takes the width left over when the row grows.
    layout->addWidget(slider_, 1);
    layout->addWidget(meter_);
    layout->addWidget(badge_);
    layout->addWidget(picker_);
    layout->addWidget(spacer);

    connect(mute_, &QPushButton::clicked, this, [this] { toggleProgramMute(engine_); });
    connect(slider_, &ValueSlider::valueMoved, this,
            [this](float gain) { setMasterGain(engine_, gain); });
    // Gain changes reach the engine during the drag; letting go flushes the saves still pending
    // from it.
    connect(slider_, &QSlider::sliderReleased, this, [this] { engine_.flushPendingSaves(); });
    picker_->onChosen = [this](std::optional<AudioOutputDevice> device) {
        selectProgramOutput(engine_, std::move(device));
    };
    // The local name hides the method, hence `this->refresh()` both in the callback and in the
    // direct call below, which fills the controls before the first change signal.
    auto* refresh = new CoalescedRefresh(this, [this] { this->refresh(); });
    refresh->watch(&engine_, &AudioMixerEngine::programChanged);
    this->refresh();
}

void ProgramRow::setOutputDevices(const std::vector<AudioOutputDevice>& devices) {
    devices_ = devices;
    refresh();
}

void ProgramRow::refresh() {
    const bool muted = engine_.programMuted();
    mute_->showState(muted ? tr("Muted") : tr("Mute all"), muted, "speaker.wave.3.fill");
    symbol_->setTint(themeColor(muted ? ThemeColor::red : ThemeColor::green));
    symbol_->setPulsing(muted);
    // A held handle is left alone, or a refresh in mid-drag would pull it away from the pointer.
    // The first refresh after release takes the engine's gain again.
    if (!slider_->isSliderDown()) slider_->setValue(engine_.programMasterGain());
    meter_->setMuted(muted);
    badge_->setVisible(engine_.programOutputOffline());
    // An open list is not refilled under the user. Devices that arrive meanwhile stay in
    // `devices_` and show at the next refresh that finds the list closed.
    if (!picker_->view()->isVisible()) picker_->showChoice(devices_, engine_.programOutput());
    // The background tint depends on the mute state but belongs to no child control, so the row
    // itself has to be repainted.
    update();
}

void ProgramRow::paintEvent(QPaintEvent*) {
    if (!engine_.programMuted()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRounded(painter, QRectF(rect()), 6, withOpacity(themeColor(ThemeColor::red), 0.18));
}

}  // namespace qm
