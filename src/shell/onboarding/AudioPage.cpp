/*
 * Shows the three virtual audio devices and whether they are installed, with a button to install
 * them. The page keeps no state of its own: AudioRouting holds the installed flag, its change
 * signal leads to refresh, and refresh sets the chip and the button from that flag. The button
 * only asks the routing to install, so the page changes when the flag does and not at the click.
 */
#include "shell/onboarding/AudioPage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AudioRouting.h"
#include "shell/onboarding/ObButtons.h"
#include "shell/onboarding/ObCard.h"
#include "shell/onboarding/ObLabel.h"
#include "shell/onboarding/OnboardingPalette.h"
#include "shell/onboarding/PageHeader.h"
#include "shell/onboarding/StatusChip.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

// The texts are UTF-8 literals, some with a dash outside ASCII, which is why deviceRow converts
// them with fromUtf8.
struct Device {
    const char* symbol;
    const char* name;
    const char* description;
};
constexpr Device kDevices[] = {
    {"mic.fill", "Quillmarrow Mic",
     "Your mixed show, as a microphone — pick it in Teams/Zoom/Meet so the call hears your "
     "program."},
    {"speaker.wave.2.fill", "Quillmarrow Speaker",
     "The call's audio, back into your mixer — so remote guests can be faded, recorded and "
     "monitored."},
    {"desktopcomputer", "Quillmarrow System",
     "Your computer's own audio (music, browser tabs, game sound) as one more mixer channel."},
};

// Builds one row: the icon in a fixed column, so the texts of all rows start at the same place,
// and the name above its description. The device is only read during the call, and the row is
// returned without a parent.
QWidget* deviceRow(const Device& device) {
    auto* rowWidget = new QWidget;
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* icon = new QLabel;
    icon->setPixmap(symbolPixmap(device.symbol, 14, obAccent(), icon->devicePixelRatioF()));
    icon->setFixedWidth(22);
    // Kept at the top so the icon stays level with the name when the text beside it is taller.
    icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(
        makeObLabel(QString::fromUtf8(device.name), obFont(13, QFont::DemiBold), obText()));
    texts->addWidget(
        makeObLabel(QString::fromUtf8(device.description), obFont(11), obMuted(), true));
    // The text layout was made without a parent; adding it here ties it to the row and makes its
    // labels children of the row's widget.
    row->addLayout(texts, 1);
    return rowWidget;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    // A child widget does not paint its own background by default, so without this the palette
    // colour set below would not show and the line would be invisible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, withAlpha(Qt::white, 0.08));
    line->setPalette(palette);
    return line;
}

}  // namespace

// The chip and the button are made first, without a parent, because refresh needs both; they
// become children of the card's content once their layout is added to it.
AudioPage::AudioPage(AudioRouting& routing, QWidget* parent)
    : QWidget(parent),
      routing_(routing),
      chip_(new StatusChip(StatusChip::Kind::off, {})),
      install_(makeObButton(QStringLiteral("Install Audio Devices"),
                            ObButtonStyle::borderedProminent, themeColor(ThemeColor::teal))) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new PageHeader(
        QStringLiteral("Install the audio devices"),
        QStringLiteral("Three virtual devices connect your mixer to the rest of the desktop. One "
                       "click adds all three to the sound server — no password, no restart.")));
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    for (const Device& device : kDevices) rows->addWidget(deviceRow(device));
    rows->addWidget(divider());
    auto* status = new QHBoxLayout;
    status->addWidget(chip_, 0, Qt::AlignVCenter);
    // Takes up the free width, keeping the chip at the left and the button at the right. The chip
    // stays where it is when the button is hidden.
    status->addStretch(1);
    status->addWidget(install_, 0, Qt::AlignVCenter);
    rows->addLayout(status);
    // There is no refresh here: the result comes back through the change signal watched below.
    connect(install_, &QPushButton::clicked, this, [this] { routing_.installAudioDrivers(); });
    column->addWidget(new ObCard(content));
    column->addWidget(makeObLabel(
        QStringLiteral("Skippable — the app offers this again later, and it's always in Settings → "
                       "Audio."),
        obFont(12), obMuted(), true));
    column->addStretch(1);

    // The order of these steps matters. Watching starts before the check, so a change signalled by
    // the check is not missed, and the direct refresh at the end fills in the chip and the button
    // even when nothing was signalled.
    auto* redraw = new CoalescedRefresh(this, [this] { refresh(); });
    redraw->watch(&routing_, &AudioRouting::audioDriverInstalledChanged);
    routing_.checkAudioDriversInstalled();
    refresh();
}

void AudioPage::refresh() {
    // Read once and used for the chip's kind, its text and the button, so the three cannot
    // disagree. The button is hidden and not removed, so it comes back if the flag turns false
    // again.
    const bool installed = routing_.audioDriverInstalled();
    chip_->set(
        installed ? StatusChip::Kind::ok : StatusChip::Kind::off,
        installed ? QStringLiteral("All three installed") : QStringLiteral("Not installed yet"));
    install_->setVisible(!installed);
}

}  // namespace qm
