/*
 * A header click flips the state in setExpanded, which animates the openness property from 0 to 1
 * or back. Each step lands in setOpenness, which turns the chevron and limits the content's
 * height, and finishAnimation then lifts the limit or hides the content.
 */
#include "ui/kit/Collapsible.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>

#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

constexpr int kChevronSize = 12;

}  // namespace

Collapsible::Collapsible(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent),
      header_(new QToolButton),
      chevron_(new QLabel),
      content_(content),
      animation_(new QPropertyAnimation(this, "openness", this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    header_->setAutoRaise(true);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header_->setCursor(Qt::PointingHandCursor);
    header_->setAccessibleName(title);
    auto* line = new QHBoxLayout(header_);
    line->setContentsMargins(2, 2, 2, 2);
    line->setSpacing(6);
    chevron_->setFixedSize(kChevronSize + 2, kChevronSize + 2);
    chevron_->setAlignment(Qt::AlignCenter);
    line->addWidget(chevron_);
    auto* label = new QLabel(title);
    label->setTextFormat(Qt::PlainText);
    line->addWidget(label);
    line->addStretch(1);
    header_->setMinimumHeight(label->sizeHint().height() + 6);
    // The button's own hint ignores its row; the title must show whole.
    header_->setMinimumWidth(line->minimumSize().width());
    column->addWidget(header_);
    column->addWidget(content_);
    content_->hide();
    animation_->setDuration(150);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QPropertyAnimation::finished, this, &Collapsible::finishAnimation);
    connect(header_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
    // Draws the first chevron; the hidden content gets no height limit here.
    setOpenness(0);
}

void Collapsible::setExpanded(bool expanded) {
    if (expanded == expanded_) return;
    expanded_ = expanded;
    animation_->stop();
    if (expanded_) content_->show();
    // Starting from the current openness lets a click midway reverse smoothly: closing at 0.4 runs
    // from 0.4 to 0 without a jump.
    animation_->setStartValue(openness_);
    animation_->setEndValue(expanded_ ? 1.0 : 0.0);
    animation_->start();
}

void Collapsible::setOpenness(qreal openness) {
    openness_ = openness;
    QTransform turn;
    turn.rotate(90 * openness_);
    const QPixmap chevron = symbolPixmap(
        "chevron.right", kChevronSize, foregroundColor(Foreground::secondary), devicePixelRatioF());
    chevron_->setPixmap(chevron.transformed(turn, Qt::SmoothTransformation));
    // With a height hint of 200, openness 0.5 limits the content to 100 px. isHidden() tells
    // whether the content itself was hidden, so this also works while the window is not on screen.
    if (!content_->isHidden() && openness_ < 1) {
        content_->setMaximumHeight(static_cast<int>(content_->sizeHint().height() * openness_));
    }
}

void Collapsible::finishAnimation() {
    if (expanded_) {
        // Lets open content grow later; the last animation step would otherwise leave its limit in
        // place.
        content_->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        content_->hide();
    }
}

}  // namespace qm
