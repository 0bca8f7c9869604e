#include "shell/chat/ChatTabButton.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

QFont nameFont(bool selected) {
    QFont font = textFont(TextStyle::callout);
    font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    return font;
}

}  // namespace

ChatTabButton::ChatTabButton(const ChatTab& tab, bool selected, QWidget* parent)
    : QWidget(parent), tab_(tab), selected_(selected), menu_(new QMenu(this)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(tab.name);
    connect(menu_->addAction(QStringLiteral("Remove tab")), &QAction::triggered, this,
            &ChatTabButton::removeRequested);
}

void ChatTabButton::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    updateGeometry();
    update();
}

QSize ChatTabButton::sizeHint() const {
    // Rounded up, so a name given its whole width is never elided.
    const QFontMetricsF metrics(nameFont(selected_));
    return {int(std::ceil(metrics.horizontalAdvance(tab_.name))) + 2 * kPaddingX,
            int(std::ceil(metrics.height())) + 2 * kPaddingY};
}

QSize ChatTabButton::minimumSizeHint() const {
    // Thin enough for dozens of tabs beside the strip's buttons in the narrowest window.
    return {2 * kRadius, sizeHint().height()};
}

void ChatTabButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = selected_ ? themeColor(ThemeColor::accent) : QColor(Qt::black);
    fill.setAlphaF(selected_ ? 0.25f : 0.15f);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(pill, fill);

    const QFont font = nameFont(selected_);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(foregroundColor(Foreground::primary));
    // A squeezed pill gives up its padding before the first letter of its name.
    const int firstLetter = int(std::ceil(metrics.horizontalAdvance(tab_.name.left(1) + u'…')));
    const int paddingX = std::clamp((width() - firstLetter) / 2, kMinPaddingX, kPaddingX);
    const QRect text = rect().adjusted(paddingX, kPaddingY, -paddingX, -kPaddingY);
    if (text.width() <= 0) return;
    QString shown = metrics.elidedText(tab_.name, Qt::ElideRight, text.width());
    // Too thin for a letter and the ellipsis: the first letter tells the tabs apart better.
    if (shown.isEmpty() || shown == QStringLiteral("…")) shown = tab_.name.left(1);
    painter.drawText(QRectF(text), Qt::AlignCenter | Qt::TextSingleLine, shown);
}

void ChatTabButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit pressed();
    QWidget::mousePressEvent(event);
}

void ChatTabButton::contextMenuEvent(QContextMenuEvent* event) { menu_->popup(event->globalPos()); }

}  // namespace qm
