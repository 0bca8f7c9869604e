/*
 * Builds one clickable sound tile and fits its name to the width it is given. The constructor only
 * sets up the children; each resize then places the delete badge and lays out the name again,
 * because both depend on the current width. Input is turned into signals, so what a click, a
 * delete or a menu request does is up to the receiver.
 */
#include "ui/panels/SoundPad.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/panels/SoundboardRules.h"

namespace qm {

namespace {

constexpr int kPadding = 6;
constexpr int kBadgeInset = 3;

// Where each line of `text` starts when it wraps at `width`, a word that is too long breaking
// anywhere.
std::vector<int> lineStarts(const QString& text, const QFont& font, int width) {
    // The width must be set on each line before the next is created, because a line begins where
    // the one before it ended.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts.push_back(line.textStart());
    }
    layout.endLayout();
    return starts;
}

}  // namespace

SoundPad::SoundPad(const SFXItem& sound, QWidget* parent)
    : RoundedPanel(blackAt(18), 8, parent), sound_(sound) {
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(6);
    column->addStretch(1);
    symbol_ = new QLabel;
    const int symbolSize = textFont(TextStyle::title2).pixelSize() + 4;
    symbol_->setPixmap(symbolPixmap(padSymbol(sound_), symbolSize,
                                    foregroundColor(Foreground::primary), devicePixelRatioF()));
    symbol_->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol_);
    name_ = makePlainLabel(QString::fromStdString(sound_.name));
    name_->setAlignment(Qt::AlignCenter);
    name_->setFont(textFont(TextStyle::body));
    column->addWidget(name_);
    column->addStretch(1);
    if (!sound_.builtin) {
        // The badge stays out of the column layout so that it can overlap the corner; resizeEvent
        // places it.
        delete_ = new QToolButton(this);
        delete_->setAutoRaise(true);
        delete_->setIcon(symbolIcon("xmark.circle.fill", foregroundColor(Foreground::secondary)));
        delete_->setToolTip(QStringLiteral("Delete"));
        connect(delete_, &QToolButton::clicked, this, &SoundPad::deleteRequested);
    }
}

// Releasing outside the pad does not count as a click, so a press can be cancelled by dragging
// away.
void SoundPad::mouseReleaseEvent(QMouseEvent* event) {
    RoundedPanel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void SoundPad::contextMenuEvent(QContextMenuEvent* event) {
    emit menuRequested(event->globalPos());
}

void SoundPad::resizeEvent(QResizeEvent* event) {
    RoundedPanel::resizeEvent(event);
    if (delete_) {
        delete_->adjustSize();
        delete_->move(width() - delete_->width() - kBadgeInset, kBadgeInset);
        delete_->raise();
    }
    fitName();
}

// At a full size of 13 pixels the lower limit is (39 + 3) / 4 = 10, so 13, 12, 11 and 10 are tried
// and the first that fits in two lines wins.
void SoundPad::fitName() {
    const QString text = QString::fromStdString(sound_.name);
    const int width = std::max(1, this->width() - 2 * kPadding);
    QFont font = textFont(TextStyle::body);
    const int full = font.pixelSize();
    // Shrink in steps down to three quarters of the size while the name needs more than two lines.
    for (int size = full; size >= (full * 3 + 3) / 4; --size) {
        font.setPixelSize(size);
        if (lineStarts(text, font, width).size() <= 2) {
            name_->setFont(font);
            name_->setText(text);
            name_->setWordWrap(true);
            return;
        }
    }
    // Here the font is at its smallest size and the name still takes three lines or more, so
    // starts[1] exists. Everything from the second line on is elided into one line, and word wrap
    // is off so that only the inserted break splits the text.
    const auto starts = lineStarts(text, font, width);
    const QString second =
        QFontMetrics(font).elidedText(text.mid(starts[1]), Qt::ElideRight, width);
    name_->setFont(font);
    name_->setWordWrap(false);
    name_->setText(text.left(starts[1]).trimmed() + QLatin1Char('\n') + second);
}

}  // namespace qm
