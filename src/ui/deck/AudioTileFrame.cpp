#include "ui/deck/AudioTileFrame.h"

#include <QPainter>
#include <QVBoxLayout>

namespace qm {

AudioTileFrame::AudioTileFrame(int inset, int spacing, int radius, QWidget* parent)
    : QWidget(parent), column_(new QVBoxLayout(this)), radius_(radius) {
    column_->setContentsMargins(inset, inset, inset, inset);
    column_->setSpacing(spacing);
    column_->setAlignment(Qt::AlignHCenter);
}

void AudioTileFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 20), 1));
    p.setBrush(QColor(0, 0, 0, 46));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
}

}  // namespace qm
