/*
 * Builds the deck tiles that drive a mixer channel, the program master or a monitor bus. A fader
 * move or button click goes straight to the mixer, and the mixer's change signals bring the tile
 * back to refresh, which reads the state again. Tiles keep an id and not a row pointer, so a
 * channel or monitor that disappears is simply not found, and its fader falls back to 1.0. While
 * the deck is being edited the faders are disabled and button clicks are ignored.
 */
#include "ui/deck/AudioTiles.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "audio/AudioMixerEngine.h"
#include "ui/deck/StripButton.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/mixer/ChannelMeterColumn.h"
#include "ui/mixer/MeterScale.h"
#include "ui/mixer/OutputMeter.h"
#include "ui/mixer/VerticalFader.h"
#include "ui/panels/TileAccent.h"

namespace qm {

namespace {

// Top of the range for the faders in these tiles; the fallback level of 1.0 lies halfway up in
// value.
constexpr float kFaderMax = 2.0f;

// Returns the entry itself, or null when no channel has this id. Use the pointer at once and look
// it up again later, since a change to the mixer's list can invalidate it.
const ChannelInfo* channelRow(const AudioMixerEngine& mixer, const std::string& id) {
    const auto& rows = mixer.channels();
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](const ChannelInfo& c) { return c.id == id; });
    return found == rows.end() ? nullptr : &*found;
}

const MonitorInfo* monitorRow(const AudioMixerEngine& mixer, const std::string& id) {
    const auto& rows = mixer.monitors();
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](const MonitorInfo& m) { return m.id == id; });
    return found == rows.end() ? nullptr : &*found;
}

QLabel* stripName(const TileLook& look, bool compact) {
    auto* name = new QLabel;
    // Without this QLabel guesses the format, and a title containing tags would be rendered as
    // rich text.
    name->setTextFormat(Qt::PlainText);
    name->setAlignment(Qt::AlignCenter);
    name->setFont(compact ? systemFont(10, QFont::DemiBold) : systemFont(13, QFont::DemiBold));
    name->setText(QString::fromStdString(look.title));
    // An explicit minimum replaces the one QLabel derives from its text, so a long title cannot
    // force the tile wider. It is 1 because Qt treats 0 as no minimum set.
    name->setMinimumWidth(1);
    return name;
}

}  // namespace

FaderTile::FaderTile(AudioMixerEngine& mixer, std::string channelID, const TileLook& look,
                     bool showLabel, bool compact, bool editing, QWidget* parent)
    : AudioTileFrame(compact ? 4 : 8, compact ? 2 : 8, compact ? 8 : 10, parent),
      mixer_(mixer),
      channelID_(std::move(channelID)),
      look_(look),
      slider_(new ValueSlider(Qt::Horizontal, SliderScale::perUnit(0, kFaderMax))) {
    setToolTip(plainToolTip(QString::fromStdString(look.realTitle)));
    // This stretch and the matching one at the end share the spare height, which centres the
    // content vertically.
    column()->addStretch(1);
    // A compact tile has no icon, and a tile without a label has no name, so setLook tests both
    // pointers before using them.
    if (!compact) {
        icon_ = new QLabel;
        icon_->setAlignment(Qt::AlignCenter);
        column()->addWidget(icon_);
    }
    slider_->setEnabled(!editing);
    column()->addWidget(slider_);
    if (showLabel) {
        name_ = new QLabel;
        name_->setTextFormat(Qt::PlainText);
        name_->setAlignment(Qt::AlignCenter);
        name_->setFont(systemFont(13, QFont::Medium));
        name_->setMinimumWidth(1);
        column()->addWidget(name_);
    }
    column()->addStretch(1);
    // Has to come after the icon and name are created, because this call gives them their pixmap
    // and text.
    setLook(look);
    connect(slider_, &ValueSlider::valueMoved, this,
            [this](float level) { mixer_.setLevel(channelID_, level); });
    // Levels go to the mixer on each move, but the flush is requested once, when the handle is let
    // go.
    connect(slider_, &QSlider::sliderReleased, this, [this] { mixer_.flushPendingSaves(); });
    connect(&mixer_, &AudioMixerEngine::channelsChanged, this, &FaderTile::refresh);
    refresh();
}

void FaderTile::setLook(const TileLook& look) {
    look_ = look;
    setToolTip(plainToolTip(QString::fromStdString(look.realTitle)));
    if (icon_) icon_->setPixmap(symbolPixmap(look.symbol, 15, tileAccent(look.color)));
    if (name_) name_->setText(QString::fromStdString(look.title));
}

void FaderTile::setEditing(bool editing) { slider_->setEnabled(!editing); }

void FaderTile::refresh() {
    const auto* row = channelRow(mixer_, channelID_);
    // A channel the mixer does not know shows 1.0 instead of keeping the last level.
    slider_->setValue(row ? row->level : 1.0f);
}

DeckChannelStrip::DeckChannelStrip(AudioMixerEngine& mixer, std::string channelID,
                                   const TileLook& look, int cellsW, int cellsH, bool compact,
                                   bool editing, QWidget* parent)
    : AudioTileFrame(compact ? 4 : 8, compact ? 3 : 6, 10, parent),
      mixer_(mixer),
      channelID_(std::move(channelID)),
      editing_(editing),
      cellsH_(cellsH),
      name_(stripName(look, compact)),
      fader_(new VerticalFader(0, kFaderMax)),
      routes_(new QWidget) {
    setToolTip(plainToolTip(QString::fromStdString(look.realTitle)));
    column()->addWidget(name_);
    auto* meters = new QHBoxLayout;
    meters->setSpacing(4);
    meters->addStretch(1);
    // The scale needs room: a 2 by 4 tile that is not compact gets one, while 1 by 4 or 2 by 3
    // does not. This is decided at construction, and neither setLook nor setEditing revisits it.
    if (cellsW >= 2 && cellsH >= 4 && !compact) {
        scale_ = new MeterScale;
        scale_->setFixedWidth(24);
        meters->addWidget(scale_);
    }
    // Uses the member, because the channelID parameter was moved from in the initialiser list.
    auto* meter = new ChannelMeterColumn(mixer_, channelID_);
    meter->setFixedWidth(compact ? 12 : 16);
    meters->addWidget(meter);
    fader_->setFixedWidth(compact ? 24 : 32);
    fader_->setEnabled(!editing);
    meters->addWidget(fader_);
    meters->addStretch(1);
    // The stretch factor of 1 gives the spare height to the meter and fader, so the name and
    // buttons keep their own.
    column()->addLayout(meters, 1);

    auto* grid = new QGridLayout(routes_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(3);
    struct Route {
        const char* label;
        ThemeColor color;
    };
    // The order here is tied to the click switch below and to the indices in refresh; reordering
    // one means reordering all three.
    const Route routes[4] = {{"AIR", ThemeColor::green},
                             {"CUE", ThemeColor::yellow},
                             {"MON", ThemeColor::blue},
                             {"AFV", ThemeColor::orange}};
    for (int i = 0; i < 4; ++i) {
        buttons_[i] = new StripButton(routes[i].label, themeColor(routes[i].color), compact);
        // Fills two columns row by row: AIR and CUE on top, then index 2, MON, lands at row 1,
        // column 0, with AFV beside it.
        grid->addWidget(buttons_[i], i / 2, i % 2);
        connect(buttons_[i], &QAbstractButton::clicked, this, [this, i] {
            // Checked at click time, so setEditing only has to change the flag and the buttons can
            // stay enabled.
            if (editing_) return;
            // The new value is the opposite of what the mixer holds now, not of what the button
            // shows. A click for a channel that is gone does nothing.
            const auto* row = channelRow(mixer_, channelID_);
            if (!row) return;
            switch (i) {
                case 0:
                    return mixer_.setAir(!row->air, channelID_);
                case 1:
                    return mixer_.setCue(!row->cue, channelID_);
                case 2:
                    return mixer_.setMonitor(!row->monitor, channelID_);
                default:
                    return mixer_.setAfv(!row->afv, channelID_);
            }
        });
    }
    column()->addWidget(routes_);

    connect(fader_, &ValueSlider::valueMoved, this,
            [this](float level) { mixer_.setLevel(channelID_, level); });
    connect(fader_, &QSlider::sliderReleased, this, [this] { mixer_.flushPendingSaves(); });
    connect(&mixer_, &AudioMixerEngine::channelsChanged, this, &DeckChannelStrip::refresh);
    refresh();
}

// The index is not checked and must be 0 to 3, in the order AIR, CUE, MON, AFV.
StripButton* DeckChannelStrip::route(int index) const { return buttons_[index]; }

void DeckChannelStrip::setLook(const TileLook& look) {
    setToolTip(plainToolTip(QString::fromStdString(look.realTitle)));
    name_->setText(QString::fromStdString(look.title));
}

void DeckChannelStrip::setEditing(bool editing) {
    editing_ = editing;
    fader_->setEnabled(!editing);
}

void DeckChannelStrip::refresh() {
    const auto* row = channelRow(mixer_, channelID_);
    fader_->setValue(row ? row->level : 1.0f);
    // The buttons show only on tiles at least 3 cells high whose channel exists. When the channel
    // is missing they are hidden first, so returning early leaves no outdated state on view.
    routes_->setVisible(row && cellsH_ >= 3);
    if (!row) return;
    buttons_[0]->setOn(row->air);
    buttons_[1]->setOn(row->cue);
    buttons_[2]->setOn(row->monitor);
    buttons_[3]->setOn(row->afv);
}

DeckMasterStrip::DeckMasterStrip(AudioMixerEngine& mixer, std::string bus, const TileLook& look,
                                 bool compact, bool editing, QWidget* parent)
    : AudioTileFrame(compact ? 4 : 8, compact ? 3 : 6, 10, parent),
      mixer_(mixer),
      bus_(std::move(bus)),
      editing_(editing),
      name_(stripName(look, compact)),
      fader_(new VerticalFader(0, kFaderMax)),
      mute_(new StripButton("MUTE", themeColor(ThemeColor::red), compact)) {
    setToolTip(plainToolTip(QString::fromStdString(look.realTitle)));
    column()->addWidget(name_);
    auto* meters = new QHBoxLayout;
    meters->setSpacing(4);
    meters->addStretch(1);
    // The kind of meter is fixed here for the life of the tile, so isProgram must already give its
    // final answer at this point.
    meter_ = isProgram() ? new ProgramMeterColumn(mixer_) : new MonitorMeterColumn(mixer_, bus_);
    meter_->setFixedWidth(compact ? 12 : 16);
    meters->addWidget(meter_);
    fader_->setFixedWidth(compact ? 24 : 32);
    fader_->setEnabled(!editing);
    meters->addWidget(fader_);
    meters->addStretch(1);
    column()->addLayout(meters, 1);
    column()->addWidget(mute_);

    // One fader serves both kinds of bus: the program has its own master gain, while a monitor's
    // gain is addressed by bus id.
    connect(fader_, &ValueSlider::valueMoved, this, [this](float gain) {
        if (isProgram()) {
            mixer_.setProgramMasterGain(gain);
        } else {
            mixer_.setMonitorGain(bus_, gain);
        }
    });
    connect(fader_, &QSlider::sliderReleased, this, [this] { mixer_.flushPendingSaves(); });
    connect(mute_, &QAbstractButton::clicked, this, [this] {
        if (editing_) return;
        if (isProgram()) {
            // The program's mute state is read directly, whereas a monitor needs its row to know
            // what to toggle, so a missing monitor ignores the click.
            mixer_.setProgramMuted(!mixer_.programMuted());
        } else if (const auto* row = monitorRow(mixer_, bus_)) {
            mixer_.setMonitorMuted(bus_, !row->muted);
        }
    });
    // Both signals are connected whichever bus this is. A signal about the other kind only makes
    // refresh read the same values again.
    connect(&mixer_, &AudioMixerEngine::programChanged, this, &DeckMasterStrip::refresh);
    connect(&mixer_, &AudioMixerEngine::monitorsChanged, this, &DeckMasterStrip::refresh);
    refresh();
}

void DeckMasterStrip::setLook(const TileLook& look) {
    setToolTip(plainToolTip(QString::fromStdString(look.realTitle)));
    name_->setText(QString::fromStdString(look.title));
}

void DeckMasterStrip::setEditing(bool editing) {
    editing_ = editing;
    fader_->setEnabled(!editing);
}

float DeckMasterStrip::gain() const {
    if (isProgram()) return mixer_.programMasterGain();
    const auto* row = monitorRow(mixer_, bus_);
    // The same fallback as for a missing channel, so an unknown monitor shows its fader at 1.0.
    return row ? row->gain : 1.0f;
}

bool DeckMasterStrip::muted() const {
    if (isProgram()) return mixer_.programMuted();
    const auto* row = monitorRow(mixer_, bus_);
    // A missing monitor counts as not muted, which keeps the button on MUTE.
    return row && row->muted;
}

void DeckMasterStrip::refresh() {
    fader_->setValue(gain());
    // Read once, so the button's lit state, its text and the meter agree within one refresh.
    const bool isMuted = muted();
    mute_->setOn(isMuted);
    mute_->setText(isMuted ? "MUTED" : "MUTE");
    meter_->setMuted(isMuted);
}

}  // namespace qm
