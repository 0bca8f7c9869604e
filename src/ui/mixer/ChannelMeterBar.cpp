#include "ui/mixer/ChannelMeterBar.h"

#include <QPainter>
#include <algorithm>

#include "audio/AudioMixerEngine.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/mixer/MeterLevels.h"
#include "ui/mixer/MeterPainting.h"

namespace qm {

namespace {
constexpr double readoutWidth = 56;
constexpr double barHeight = 9;
}  // namespace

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
    const double w = std::max(width() - readoutWidth, 0.0);
    const double fill = double(meterFraction(dB)) * w;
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
    drawn_ = std::move(next);
    update();
}

void ChannelMeterBar::resizeEvent(QResizeEvent*) { drawn_ = look(); }

void ChannelMeterBar::paintEvent(QPaintEvent*) {
    drawn_ = look();
    const Look& now = drawn_;
    const double w = std::max(width() - readoutWidth, 0.0);
    const double y0 = (height() - barHeight) / 2;
    const QPixmap& backdrop = backdrop_.get(*this, 0, [w, y0](QPainter& painter, double, double) {
        fillRounded(painter, QRectF(0, y0, w, barHeight), 4.5, withOpacity(Qt::black, 0.4));
        for (double at : {0.2, 0.4, 0.6, 0.8})
            painter.fillRect(QRectF(at * w, y0, 0.5, barHeight), withOpacity(Qt::white, 0.1));
    });
    QPainter painter(this);
    if (now.dim) painter.setOpacity(0.4);
    painter.drawPixmap(0, 0, backdrop);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor red = themeColor(ThemeColor::red);
    if (now.fillQuarters > 0) {
        fillRounded(painter, QRectF(0, y0, now.fillQuarters / 4.0, barHeight), 4.5,
                    zoneColor(now.zone));
    }
    if (now.markerQuarters) {
        painter.fillRect(QRectF(*now.markerQuarters / 4.0, y0, 2, barHeight),
                         now.clip ? red : withOpacity(Qt::white, 0.9));
    }
    // The readout's text is laid out once per text, not at every tick.
    if (readoutFor_ != now.text) {
        readoutFor_ = now.text;
        readout_.setText(QString::fromStdString(now.text));
        readout_.prepare(QTransform(), textFont(TextStyle::caption2));
    }
    painter.setFont(textFont(TextStyle::caption2));
    painter.setPen(now.clip ? red : foregroundColor(Foreground::secondary));
    const QSizeF text = readout_.size();
    painter.drawStaticText(QPointF(width() - 2 - text.width(), (height() - text.height()) / 2),
                           readout_);
}

}  // namespace qm
