#include "ui/mixer/ChannelMeterColumn.h"

#include <QPainter>

#include "audio/AudioMixerEngine.h"
#include "ui/kit/Theme.h"
#include "ui/mixer/MeterLevels.h"
#include "ui/mixer/MeterPainting.h"

namespace qm {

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
    if (peak.markerAt) look.markerQuarters = quarterPoints(h * (1 - *peak.markerAt) - 1);
    return look;
}

void ChannelMeterColumn::refresh() {
    const Look next = look();
    if (next == drawn_) return;
    drawn_ = next;
    update();
}

void ChannelMeterColumn::resizeEvent(QResizeEvent*) { drawn_ = look(); }

void ChannelMeterColumn::paintEvent(QPaintEvent*) {
    drawn_ = look();
    const Look& now = drawn_;
    const QPixmap& backdrop = backdrop_.get(*this, 0, [](QPainter& painter, double w, double h) {
        fillRounded(painter, QRectF(0, 0, w, h), 3, withOpacity(Qt::black, 0.4));
        drawMeterGrid(painter, w, h);
    });
    QPainter painter(this);
    if (now.dim) painter.setOpacity(0.4);
    painter.drawPixmap(0, 0, backdrop);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    if (now.fillQuarters > 0) {
        const double fh = now.fillQuarters / 4.0;
        fillRounded(painter, QRectF(0, h - fh, w, fh), 3, zoneColor(now.zone));
    }
    if (now.markerQuarters) {
        painter.fillRect(QRectF(0, *now.markerQuarters / 4.0, w, 2),
                         now.clip ? themeColor(ThemeColor::red) : withOpacity(Qt::white, 0.9));
    }
}

}  // namespace qm
