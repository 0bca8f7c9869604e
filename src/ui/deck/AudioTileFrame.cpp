/*
 * Sets up the column with its margins and spacing, and paints the card over the whole widget
 * rectangle at the screen's pixel ratio.
 */
#include "ui/deck/AudioTileFrame.h"

#include <QPainter>
#include <QVBoxLayout>

#include "ui/deck/TileCard.h"

namespace qm {

AudioTileFrame::AudioTileFrame(int inset, int spacing, int radius, QWidget* parent)
    : QWidget(parent), column_(new QVBoxLayout(this)), radius_(radius) {
    column_->setContentsMargins(inset, inset, inset, inset);
    column_->setSpacing(spacing);
    column_->setAlignment(Qt::AlignHCenter);
}

void AudioTileFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The outline's alpha of 20 out of 255 is about 8 % white.
    drawTileCard(p, rect(), {QColor(0, 0, 0, 46), QColor(255, 255, 255, 20), 1, qreal(radius_)},
                 devicePixelRatioF());
}

}  // namespace qm
