/*
 * Builds the row that edits one sound of a transition and keeps it in step with the draft. A
 * slider move or menu choice goes to the controller, and nothing in the row writes `entry_` until
 * `refresh` brings the sound back. Because the slider handlers start from `entry_`, `refresh` has
 * to follow a change made elsewhere, or the next move sends out-of-date values for the other
 * fields.
 */
#include "ui/builder/BuilderSoundRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "media/SFXStore.h"
#include "ui/builder/BuilderFormat.h"
#include "ui/builder/TransitionBuilderController.h"
#include "ui/builder/WrappingRow.h"
#include "ui/kit/ContinuousSlider.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"

namespace qm {

namespace {

constexpr int kSoundMenuWidth = 140;
// Upper ends of the fade sliders, in seconds.
constexpr double kMaxFadeIn = 1;
constexpr double kMaxFadeOut = 2;

}  // namespace

BuilderSoundRow::BuilderSoundRow(TransitionBuilderController& controller,
                                 const TransitionSound& entry, QWidget* parent)
    : QWidget(parent), controller_(controller), entry_(entry), sound_(new QToolButton) {
    auto* lead = new QWidget;
    auto* row = new QHBoxLayout(lead);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    sound_->setIcon(symbolIcon("waveform"));
    sound_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sound_->setAutoRaise(true);
    sound_->setFont(Font::bodyText());
    sound_->setPopupMode(QToolButton::InstantPopup);
    sound_->setFixedWidth(kSoundMenuWidth);
    sound_->setMenu(new QMenu(sound_));
    // Refilled at each opening, so the menu lists the sounds the library holds then.
    connect(sound_->menu(), &QMenu::aboutToShow, this, &BuilderSoundRow::fillSoundMenu);
    row->addWidget(sound_);
    // This range is only the first one; `refresh` asks the controller for it again.
    start_ = addSlider(*row, "Start", controller_.soundStartRange(), 60, startText_, 42,
                       [](TransitionSound& s, double v) { s.delay = v; });
    auto* volume = new QWidget;
    row = new QHBoxLayout(volume);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    volume_ = addSlider(*row, "Vol", 1, 50, volumeText_, 36,
                        [](TransitionSound& s, double v) { s.gain = v; });
    auto* fades = new QWidget;
    row = new QHBoxLayout(fades);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    fadeIn_ = addSlider(*row, "In", kMaxFadeIn, 40, fadeInText_, 30,
                        [](TransitionSound& s, double v) { s.fadeIn = v; });
    fadeOut_ = addSlider(*row, "Out", kMaxFadeOut, 40, fadeOutText_, 30,
                         [](TransitionSound& s, double v) { s.fadeOut = v; });
    remove_ = new QToolButton;
    remove_->setIcon(symbolIcon("minus.circle"));
    remove_->setAutoRaise(true);
    // The id is read from `entry_` at the click, not fixed here.
    connect(remove_, &QToolButton::clicked, this, [this] { controller_.removeSound(entry_.id); });
    row->addWidget(remove_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Narrow, the volume and then the fades go under the sound and its start.
    column->addWidget(new WrappingRow(lead,
                                      new WrappingRow(volume, fades, 10, WrappingRow::Grow::both),
                                      10, WrappingRow::Grow::both));
    // Comes last, because it writes to the sliders and labels made above.
    refresh(entry);
}

// Adds a name, a slider from 0 to `max` and a fixed-width value label to `layout`. The label is
// handed back through `value`, a reference to the caller's member, and the slider is returned.
// `write` is a plain function pointer that sets the one field this slider edits, so the lambdas
// passed in cannot capture anything.
ContinuousSlider* BuilderSoundRow::addSlider(QHBoxLayout& layout, const char* label, double max,
                                             int minWidth, QLabel*& value, int valueWidth,
                                             void (*write)(TransitionSound&, double)) {
    auto* name = new QLabel(QString::fromUtf8(label));
    name->setFont(Font::helpText());
    layout.addWidget(name);
    auto* slider = new ContinuousSlider(0, max);
    slider->setMinimumWidth(minWidth);
    layout.addWidget(slider, 1);
    value = new QLabel;
    value->setFont(Font::helpText());
    // A fixed width keeps the slider from shifting as the digits change.
    value->setFixedWidth(valueWidth);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout.addWidget(value);
    connect(slider, &ContinuousSlider::moved, this, [this, write](double v) {
        // Changes one field on a copy and hands over the whole sound: moving "Vol" to 0.5 sends
        // gain 0.5 with the delay and fades from `entry_`.
        TransitionSound changed = entry_;
        write(changed, v);
        controller_.updateSound(changed);
    });
    return slider;
}

void BuilderSoundRow::fillSoundMenu() {
    QMenu* menu = sound_->menu();
    menu->clear();
    for (const SFXItem& item : controller_.services().sounds.sounds()) {
        // Copied, as the action runs later, when `item` may no longer exist.
        const Uuid id = item.id;
        menu->addAction(menuText(QString::fromStdString(item.name)), this,
                        [this, id] { controller_.setSoundItem(entry_.id, id); });
    }
}

void BuilderSoundRow::refresh(const TransitionSound& entry) {
    entry_ = entry;
    const QString name = QString::fromStdString(controller_.soundName(entry.soundID));
    // A tool button's text takes "&" for a mnemonic.
    sound_->setText(menuText(name));
    sound_->setToolTip(plainToolTip(name));
    // The range goes before the value, so that the value is shown against the current range.
    start_->setRange(0.0, controller_.soundStartRange());
    start_->showValue(entry.delay);
    startText_->setText(seconds2(entry.delay));
    volume_->showValue(entry.gain);
    // A gain of 0.756 reads "75%".
    volumeText_->setText(truncatedPercent(entry.gain));
    fadeIn_->showValue(entry.fadeIn);
    fadeInText_->setText(seconds1(entry.fadeIn));
    fadeOut_->showValue(entry.fadeOut);
    fadeOutText_->setText(seconds1(entry.fadeOut));
}

}  // namespace qm
