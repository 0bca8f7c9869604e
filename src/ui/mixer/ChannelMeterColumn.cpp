/*
 * Draws one channel's level as a fill that rises from the bottom, with a peak marker over it. As
 * in the horizontal bar, the drawing state is a Look in quarter points, and painting reads that
 * state and not the meters. Levels count up from the bottom while widget coordinates run down from
 * the top, so the code flips them when it places the marker or marks a band dirty.
 */
#include "ui/mixer/ChannelMeterColumn.h"

#include <QPainter>
#include <algorithm>
#include <utility>

#include "audio/AudioMixerEngine.h"
#include "ui/kit/Theme.h"
#include "ui/mixer/MeterLevels.h"
#include "ui/mixer/MeterPainting.h"

namespace qm {

// This look uses the height the widget starts with; resizeEvent takes it again once the caller has
// set the real size.
ChannelMeterColumn::ChannelMeterColumn(const AudioMeters& meters, std::string id, QWidget* parent)
    : QWidget(parent), meters_(meters), id_(std::move(id)) {
    setAttribute(Qt::WA_TranslucentBackground);
    drawn_ = look();
}

ChannelMeterColumn::ChannelMeterColumn(const AudioMixerEngine& engine, std::string id,
                                       QWidget* parent)
    : ChannelMeterColumn(engine.meters(), std::move(id), parent) {
    connect(&engine, &AudioMixerEngine::metersChanged, this, &ChannelMeterColumn::refresh);
}

void ChannelMeterColumn::setDim(bool dim) {
    dim_ = dim;
    refresh();
}

ChannelMeterColumn::Look ChannelMeterColumn::look() const {
    const auto& meters = meters_;
    const float dB = meterDB(valueOf(meters.inputs, id_));
    const auto peak = peakReadout(valueOf(meters.peaks, id_));
    const double h = height();
    const double fill = double(meterFraction(dB)) * h;
    Look look{fill > 1 ? quarterPoints(fill) : 0, meterZone(dB), std::nullopt, peak.clip, dim_};
    // The extra point centres the two-point marker on the peak: at height 170 and a markerAt of
    // 0.5 its top is 85 - 1 = 84, stored as 336, and it covers 84 to 86.
    if (peak.markerAt) look.markerQuarters = quarterPoints(h * (1 - *peak.markerAt) - 1);
    return look;
}

void ChannelMeterColumn::refresh() {
    const Look next = look();
    if (next == drawn_) return;
    const Look was = std::exchange(drawn_, next);
    if (was.dim != next.dim) return update();
    // Only what moved is painted again: the fill's end, or all of it in a new colour.
    const double h = height();
    QRect dirty;  // one rectangle: a region costs more to build than it saves
    // At height 170, a fill going from 340 to 360 quarters (85 to 90 points) dirties the band
    // between y 85 and y 80. A new zone dirties from the taller top down to the bottom.
    if (was.zone != next.zone)
        dirty |= fill_.band(*this, h - std::max(was.fillQuarters, next.fillQuarters) / 4.0, h);
    else if (was.fillQuarters != next.fillQuarters)
        dirty |= fill_.band(*this, h - was.fillQuarters / 4.0, h - next.fillQuarters / 4.0);
    // The old marker's place is dirtied too, or it would stay on screen beside the new one.
    if (was.markerQuarters != next.markerQuarters || was.clip != next.clip) {
        for (const auto& marker : {was.markerQuarters, next.markerQuarters})
            if (marker) dirty |= fill_.band(*this, *marker / 4.0, *marker / 4.0 + 2);
    }
    update(dirty);
}

void ChannelMeterColumn::resizeEvent(QResizeEvent*) { drawn_ = look(); }

void ChannelMeterColumn::paintEvent(QPaintEvent*) {
    const Look& now = drawn_;
    QPainter painter(this);
    if (now.dim) painter.setOpacity(0.4);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    fill_.paint(
        painter, *this, 0,
        [](QPainter& track, double tw, double th) {
            fillRounded(track, QRectF(0, 0, tw, th), 3, withOpacity(Qt::black, 0.4));
            drawMeterGrid(track, tw, th);
        },
        QRectF(rect()), now.fillQuarters, zoneColor(now.zone));
    if (now.markerQuarters) {
        painter.fillRect(QRectF(0, *now.markerQuarters / 4.0, w, 2),
                         now.clip ? themeColor(ThemeColor::red) : withOpacity(Qt::white, 0.9));
    }
}

}  // namespace qm
