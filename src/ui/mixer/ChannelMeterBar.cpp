/*
 * Turns the latest input level and peak of one channel into a small value, a Look, and paints from
 * that value alone. A refresh builds a new Look, compares it with the drawn one and marks just the
 * changed part for repainting. Positions are kept as whole quarter points, so movements too small
 * to alter them cost no painting. The width enters both positions, which is why a resize computes
 * the Look again.
 */
#include "ui/mixer/ChannelMeterBar.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "audio/AudioMixerEngine.h"
#include "ui/kit/Theme.h"
#include "ui/mixer/MeterLevels.h"
#include "ui/mixer/MeterPainting.h"
#include "ui/mixer/ReadoutTexts.h"

namespace qm {

namespace {
constexpr double readoutWidth = 56;
constexpr double barHeight = 9;
}  // namespace

// `meters` is kept by reference and must outlive the widget. The look taken here gives the first
// refresh something to compare with.
ChannelMeterBar::ChannelMeterBar(const AudioMeters& meters, std::string id, QWidget* parent)
    : QWidget(parent), meters_(meters), id_(std::move(id)) {
    setFixedHeight(12);
    setAttribute(Qt::WA_TranslucentBackground);
    drawn_ = look();
}

ChannelMeterBar::ChannelMeterBar(const AudioMixerEngine& engine, std::string id, QWidget* parent)
    : ChannelMeterBar(engine.meters(), std::move(id), parent) {
    connect(&engine, &AudioMixerEngine::metersChanged, this, &ChannelMeterBar::refresh);
}

void ChannelMeterBar::setDim(bool dim) {
    dim_ = dim;
    refresh();
}

ChannelMeterBar::Look ChannelMeterBar::look() const {
    const auto& meters = meters_;
    const float dB = meterDB(valueOf(meters.inputs, id_));
    const auto peak = peakReadout(valueOf(meters.peaks, id_));
    const double w = barWidth();
    const double fill = double(meterFraction(dB)) * w;
    // A fill of one point or less becomes 0. In a widget 216 wide the bar has 216 - 56 = 160
    // points, so a fraction of 0.5 fills 80 points, stored as 320.
    Look look{fill > 1 ? quarterPoints(fill) : 0,
              meterZone(dB),
              std::nullopt,
              peak.clip,
              peak.text,
              dim_};
    if (peak.markerAt) look.markerQuarters = quarterPoints(peakMarkerX(*peak.markerAt, w));
    return look;
}

void ChannelMeterBar::refresh() {
    Look next = look();
    if (next == drawn_) return;
    const Look was = std::exchange(drawn_, std::move(next));
    const Look& now = drawn_;
    // The opacity applies to the whole drawing, so no smaller rectangle would do.
    if (was.dim != now.dim) return update();
    // Only what moved is painted again: the fill's end (all of the fill in a new colour), the
    // markers and the readout.
    QRect dirty;  // one rectangle: a region costs more to build than it saves
    // A fill going from 320 to 336 quarters in one colour dirties the band from 80 to 84 points; a
    // new zone recolours from 0 to the longer of the two fills.
    if (was.zone != now.zone)
        dirty |= fill_.band(*this, 0, std::max(was.fillQuarters, now.fillQuarters) / 4.0);
    else if (was.fillQuarters != now.fillQuarters)
        dirty |= fill_.band(*this, was.fillQuarters / 4.0, now.fillQuarters / 4.0);
    if (was.markerQuarters != now.markerQuarters || was.clip != now.clip) {
        for (const auto& marker : {was.markerQuarters, now.markerQuarters})
            if (marker) dirty |= fill_.band(*this, *marker / 4.0, *marker / 4.0 + 2);
    }
    // A change of clip recolours the readout even when its text stays the same.
    if (was.text != now.text || was.clip != now.clip)
        dirty |= QRect(int(barWidth()), 0, width() - int(barWidth()), height());
    update(dirty);
}

double ChannelMeterBar::barWidth() const { return std::max(width() - readoutWidth, 0.0); }

// No update() here: Qt repaints a visible widget after a resize by itself.
void ChannelMeterBar::resizeEvent(QResizeEvent*) { drawn_ = look(); }

void ChannelMeterBar::paintEvent(QPaintEvent*) {
    const Look& now = drawn_;
    const double w = barWidth();
    const double y0 = (height() - barHeight) / 2;
    QPainter painter(this);
    if (now.dim) painter.setOpacity(0.4);
    painter.setRenderHint(QPainter::Antialiasing);
    fill_.paint(
        painter, *this, 0,
        [w, y0](QPainter& track, double, double) {
            fillRounded(track, QRectF(0, y0, w, barHeight), 4.5, withOpacity(Qt::black, 0.4));
            for (double at : {0.2, 0.4, 0.6, 0.8})
                track.fillRect(QRectF(at * w, y0, 0.5, barHeight), withOpacity(Qt::white, 0.1));
        },
        QRectF(0, y0, w, barHeight), now.fillQuarters, zoneColor(now.zone));
    const QColor red = themeColor(ThemeColor::red);
    if (now.markerQuarters) {
        painter.fillRect(QRectF(*now.markerQuarters / 4.0, y0, 2, barHeight),
                         now.clip ? red : withOpacity(Qt::white, 0.9));
    }
    const QSizeF text = ReadoutTexts::textSize(now.text);
    ReadoutTexts::draw(painter, now.text, now.clip ? red : foregroundColor(Foreground::secondary),
                       QPointF(width() - 2 - text.width(), (height() - text.height()) / 2));
}

}  // namespace qm
