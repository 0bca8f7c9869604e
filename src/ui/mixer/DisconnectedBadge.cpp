/*
 * Draws a label on a translucent rounded orange box: the box is filled first and QLabel then
 * paints the text over it.
 */
#include "ui/mixer/DisconnectedBadge.h"

#include <QPainter>

#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/mixer/MeterPainting.h"

namespace qm {

DisconnectedBadge::DisconnectedBadge(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(tr("disconnected"));
    setFont(systemFont(9, QFont::Bold));
    setTextColor(*this, themeColor(ThemeColor::orange));
    setContentsMargins(5, 1, 5, 1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(
        tr("The device is disconnected — its fader, routing and filters are kept, and audio "
           "resumes the moment it reconnects"));
}

void DisconnectedBadge::paintEvent(QPaintEvent* event) {
    {
        // The inner scope ends this painter before QLabel::paintEvent starts its own, since a
        // widget can have one active painter at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        fillRounded(painter, QRectF(rect()), 4, withOpacity(themeColor(ThemeColor::orange), 0.15));
    }
    QLabel::paintEvent(event);
}

}  // namespace qm
