/*
 * Lists the mixer's audio health, one row per channel, under a header with a restart button and
 * above an explanatory note. The constructor builds the fixed parts once and has the mixer's
 * health signal lead to rebuild(), which discards the rows and makes them anew from the mixer's
 * current figures. The restart button acts on the mixer alone; the rows change when the mixer next
 * reports its health.
 */
#include "ui/main/AudioHealthSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "audio/AudioMixerEngine.h"
#include "base/HostClock.h"
#include "ui/kit/CoalescedRefresh.h"
#include "ui/kit/LayoutItems.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/main/StatusPageText.h"
#include "ui/main/StatusRowView.h"

namespace qm {

namespace {
constexpr int kMaxRowWidth = 420;
}

AudioHealthSection::AudioHealthSection(AudioMixerEngine& mixer, const HostClock& clock,
                                       QWidget* parent)
    : QWidget(parent), mixer_(mixer), clock_(clock) {
    // Header, rows and note share one width, so the wrapped note is measured at its own width.
    setMaximumWidth(kMaxRowWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* header = statusSectionHeader(*this, "waveform.path.ecg", themeColor(ThemeColor::teal),
                                       QStringLiteral("Audio health"));
    restart_ =
        new QPushButton(symbolIcon("arrow.clockwise.circle"), QStringLiteral("Restart audio"));
    restart_->setFont(Font::detailText());
    restart_->setToolTip(QStringLiteral(
        "Rebuild the audio engines — clears any buffered/drifted audio and rebinds devices"));
    connect(restart_, &QPushButton::clicked, this, &AudioHealthSection::restartAudio);
    header->addWidget(restart_);
    column->addLayout(header);

    // The rows have a layout of their own, so rebuild() can empty it without touching the header
    // or the note.
    rows_ = new QVBoxLayout;
    rows_->setSpacing(6);
    column->addLayout(rows_);

    auto* note = new QLabel(QStringLiteral(
        "Underruns count moments where a channel's audio arrived late (each one was potentially "
        "an audible click); drift trims are routine clock catch-ups. Counters reset whenever the "
        "engines rebuild."));
    note->setWordWrap(true);
    note->setFont(Font::detailText());
    setForeground(*note, Foreground::secondary);
    column->addWidget(note);

    auto* refresh = new CoalescedRefresh(this, [this] { rebuild(); });
    refresh->watch(&mixer_, &AudioMixerEngine::audioHealthChanged);
    // Fills the section at once, without waiting for the first signal.
    rebuild();
}

std::vector<StatusRowView*> AudioHealthSection::rows() const { return statusRowsIn(*rows_); }

// Row widgets are replaced on each refresh, so pointers obtained from rows() must not be kept
// across one.
void AudioHealthSection::rebuild() {
    deleteLayoutItems(*rows_);
    const auto& health = mixer_.audioHealth();
    if (health.empty()) {
        auto* empty = new QLabel(QString::fromUtf8(kEmptyText));
        empty->setFont(Font::detailText());
        setForeground(*empty, Foreground::secondary);
        rows_->addWidget(empty);
        // Comes after addWidget(), which gives the label its parent; shown earlier, it would open
        // as a window of its own. A layout shows a child added to a visible parent just on a later
        // event-loop turn, so this avoids the delay.
        empty->show();
    }
    for (const auto& channel : health) {
        const auto line = audioHealthLine(channel);
        // audioHealthLine() decides what counts as a warning: then dot and figures are both
        // orange, otherwise the dot is green and the figures are in the quieter secondary colour.
        const QColor colour = themeColor(line.warning ? ThemeColor::orange : ThemeColor::green);
        auto* row = new StatusRowView(colour, QString::fromStdString(channel.name), line.figures);
        setTextColor(*row->value(), line.warning ? themeColor(ThemeColor::orange)
                                                 : foregroundColor(Foreground::secondary));
        rows_->addWidget(row);
        row->show();
    }
}

// The order matters: the output devices are refreshed first, so the rebuild works from the current
// ones. The clock is read after the rebuild, so the time that took doesn't use up the suppression:
// a reading of 50.0 then sets the limit to 51.0.
void AudioHealthSection::restartAudio() {
    mixer_.refreshOutputDevices();
    mixer_.rebuildAll();
    mixer_.setSuppressConfigChangesUntil(clock_.now() + 1.0);
}

}  // namespace qm
