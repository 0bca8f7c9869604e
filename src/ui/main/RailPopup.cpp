/*
 * Opens a popup beside a button and keeps it on that button's screen. The placing is pure
 * arithmetic in railPopupGeometry; showRailPopup measures the content, asks for a place, and asks
 * again if the content had to be put in a scroll area.
 */
#include "ui/main/RailPopup.h"

#include <QAbstractButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace qm {

QRect railPopupGeometry(const QRect& button, const QSize& size, const QRect& available) {
    const int width = std::min(size.width(), available.width());
    const int height = std::min(size.height(), available.height());
    // Computed from y and height because QRect::bottom() is one less than this edge.
    const int availableBottom = available.y() + available.height();
    const int buttonBottom = button.y() + button.height();
    const int roomBelow = availableBottom - buttonBottom;
    const int roomAbove = button.y() - available.y();
    int y = buttonBottom;
    if (height > roomBelow) {
        // On a screen 800 high with a button from 700 to 730, a popup of 300 goes above, at 400.
        // One of 750 fits neither side; the larger room above gives -50, which the clamp turns
        // into 0, over the button.
        y = height <= roomAbove || roomAbove > roomBelow ? button.y() - height : buttonBottom;
    }
    y = std::clamp(y, available.y(), availableBottom - height);
    const int x = std::clamp(button.x(), available.x(), available.x() + available.width() - width);
    return {x, y, width, height};
}

QFrame* showRailPopup(QAbstractButton& anchor, QWidget* content) {
    auto* popup = new QFrame(&anchor, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    popup->adjustSize();
    const QRect button(anchor.mapToGlobal(QPoint(0, 0)), anchor.size());
    const QRect available = anchor.screen()->availableGeometry();
    QSize wanted = popup->size();
    QRect placed = railPopupGeometry(button, wanted, available);
    // A cut height means the content does not fit the screen, so it is moved into a scroll area.
    if (placed.height() < wanted.height()) {
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        layout->removeWidget(content);
        scroll->setWidget(content);
        layout->addWidget(scroll);
        layout->activate();
        // Makes room for the vertical scroll bar so that it does not narrow the content; the
        // second placing still caps the width.
        wanted.rwidth() += scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        placed = railPopupGeometry(button, wanted, available);
    }
    popup->setGeometry(placed);
    popup->show();
    return popup;
}

}  // namespace qm
