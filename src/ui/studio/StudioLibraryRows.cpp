/*
 * Builds the plain labels and the two clickable row widgets that StudioLibraryItems hands to the
 * list. The rows know nothing of the model: they copy the texts they need into labels at
 * construction and report a click through tapped, to which the maker connects the action. They
 * have no update path, so a changed name or detail means a new widget. Their margins and fonts are
 * counted again in StudioLibraryItems::height and must change together with it.
 */
#include "ui/studio/StudioLibraryRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/StudioLibrary.h"
#include "sources/OverlayItem.h"
#include "switcher/CustomTransition.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

// The percentage becomes an alpha from 0 to 255 in whole numbers: 4 gives 10 and 3 gives 7, a
// faint tint over whatever lies behind the row.
void paintRowBackground(QWidget& row, int whitePercent) {
    QPainter painter(&row);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, whitePercent * 255 / 100));
    painter.drawRoundedRect(QRectF(row.rect()), 6, 6);
}

// Qt sends the release to where the press began, so testing the release point is enough to let a
// user cancel by sliding off the row.
bool isTap(const QWidget& row, const QMouseEvent& event) {
    return event.button() == Qt::LeftButton && row.rect().contains(event.position().toPoint());
}

// The ratio is that of the screen, so the symbol is drawn with enough pixels on a dense display.
QLabel* symbolLabel(std::string_view symbol, int size, const QColor& color, qreal ratio) {
    auto* label = new QLabel;
    label->setPixmap(symbolPixmap(symbol, size, color, ratio));
    return label;
}

// The ignored width policy and the minimum of 1 stop a long name from widening the row; the label
// takes the space left over and cuts the text.
QLabel* oneLine(const QString& text, const QFont& font) {
    QLabel* label = makePlainLabel(text);
    label->setFont(font);
    label->setMinimumWidth(1);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

}  // namespace

QLabel* makeSectionHeader(const QString& title) {
    QLabel* header = makePlainLabel(title);
    header->setFont(systemFont(9, QFont::Bold));
    setForeground(*header, Foreground::tertiary);
    header->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    return header;
}

QLabel* makeLibraryHint(const QString& text) {
    QLabel* hint = makePlainLabel(text);
    hint->setWordWrap(true);
    hint->setFont(textFont(TextStyle::caption2));
    setForeground(*hint, Foreground::tertiary);
    hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // This top margin is the 12 that the row height adds to the wrapped text.
    hint->setContentsMargins(0, 12, 0, 0);
    return hint;
}

TransitionRow::TransitionRow(const CustomTransition& transition, QWidget* parent)
    : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(8, 6, 8, 6);
    line->setSpacing(8);
    line->addWidget(symbolLabel("arrow.triangle.2.circlepath", 12, themeColor(ThemeColor::orange),
                                devicePixelRatioF()));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(
        oneLine(QString::fromStdString(transition.name), textFont(TextStyle::caption)));
    detail_ = oneLine(transitionDetail(transition), textFont(TextStyle::caption2));
    setForeground(*detail_, Foreground::tertiary);
    texts->addWidget(detail_);
    // The stretch gives the texts the spare width, which keeps the button at the right edge.
    line->addLayout(texts, 1);
    rehearse_ = new QToolButton;
    rehearse_->setAutoRaise(true);
    rehearse_->setIcon(symbolIcon("play.circle"));
    rehearse_->setToolTip(QStringLiteral("Play it on the stage"));
    line->addWidget(rehearse_);
}

// A click on the rehearse button is accepted by the button and does not arrive here, so it plays
// the transition without also opening it. The row is still used after tapped returns, so a
// connected slot must not delete it directly; deleteLater is fine.
void TransitionRow::mouseReleaseEvent(QMouseEvent* event) {
    if (isTap(*this, *event)) emit tapped();
    QWidget::mouseReleaseEvent(event);
}

void TransitionRow::paintEvent(QPaintEvent*) { paintRowBackground(*this, 4); }

OverlayRow::OverlayRow(const OverlayItem& overlay, QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(6, 4, 6, 4);
    line->setSpacing(8);
    line->addWidget(
        symbolLabel("globe", 10, foregroundColor(Foreground::secondary), devicePixelRatioF()));
    // The name alone stretches, so a narrow column shortens it before the note beside it.
    line->addWidget(oneLine(QString::fromStdString(overlay.name), textFont(TextStyle::caption)), 1);
    auto* tap = new QLabel(QStringLiteral("tap to stage"));
    tap->setFont(systemFont(9));
    setForeground(*tap, Foreground::tertiary);
    line->addWidget(tap);
}

void OverlayRow::mouseReleaseEvent(QMouseEvent* event) {
    if (isTap(*this, *event)) emit tapped();
    QWidget::mouseReleaseEvent(event);
}

void OverlayRow::paintEvent(QPaintEvent*) { paintRowBackground(*this, 3); }

}  // namespace qm
