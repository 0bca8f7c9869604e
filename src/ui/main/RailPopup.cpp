#include "ui/main/RailPopup.h"

#include <QAbstractButton>
#include <QVBoxLayout>

namespace qm {

QFrame* showRailPopup(QAbstractButton& anchor, QWidget* content) {
    auto* popup = new QFrame(&anchor, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    popup->adjustSize();
    popup->move(anchor.mapToGlobal(QPoint(0, anchor.height())));
    popup->show();
    return popup;
}

}  // namespace qm
