/*
 * Shows a state as a tinted capsule holding a symbol and a text, and lets one chip move between
 * states. The static symbol and colour lookups turn a kind into its look, and the setter applies
 * them to the two labels and asks for a repaint. The labels draw themselves; only the tint behind
 * them is painted here, from the stored kind. The constructor goes through the same setter, so a
 * new chip and a changed one are sized by the same rule.
 */
#include "shell/onboarding/StatusChip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "shell/onboarding/ObLabel.h"
#include "shell/onboarding/OnboardingPalette.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/Theme.h"

namespace qm {

// The labels start without a parent and become children of the chip when the row layout takes them
// in, which is also what gets them deleted with it.
StatusChip::StatusChip(Kind kind, const QString& text, QWidget* parent)
    : QWidget(parent),
      kind_(kind),
      symbol_(new QLabel),
      text_(makeObLabel(QString(), obFont(12, QFont::DemiBold), color(kind))) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(6);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    set(kind, text);
}

const char* StatusChip::symbol(Kind kind) {
    switch (kind) {
        case Kind::ok:
            return "checkmark.circle.fill";
        case Kind::wait:
            return "clock.fill";
        case Kind::off:
            return "circle.dashed";
        case Kind::fail:
            return "exclamationmark.triangle.fill";
    }
    // Reached only by a value outside the four kinds, since each case returns.
    return "";
}

QColor StatusChip::color(Kind kind) {
    switch (kind) {
        case Kind::ok:
            return obAccent();
        case Kind::wait:
            return themeColor(ThemeColor::orange);
        case Kind::off:
            return obMuted();
        case Kind::fail:
            return themeColor(ThemeColor::red);
    }
    return obMuted();
}

QString StatusChip::text() const { return text_->text(); }

void StatusChip::set(Kind kind, const QString& text) {
    kind_ = kind;
    symbol_->setPixmap(symbolPixmap(symbol(kind), 12, color(kind), devicePixelRatioF()));
    text_->setText(text);
    // One line up to a width, over more lines beyond it.
    constexpr int kLongestLine = 380;
    // Measured with the label's own font. A text 200 wide stays on one line with a minimum width
    // of 200; one 500 wide wraps and is held to at least 380, so the layout can't squeeze it into
    // a narrow column.
    const int width = text_->fontMetrics().horizontalAdvance(text);
    text_->setWordWrap(width > kLongestLine);
    text_->setMinimumWidth(std::min(width, kLongestLine));
    setObLabelColor(*text_, color(kind));
    // The labels refresh themselves, but the tint comes from paintEvent, so the chip needs its own
    // repaint.
    update();
}

void StatusChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath capsule;
    // The cap matters once the text wraps: a chip 24 high gets a radius of 12, and one 60 high
    // also gets 12 rather than 30, so its corners don't cut into the text.
    const qreal radius = std::min(box.height() / 2, 12.0);
    capsule.addRoundedRect(box, radius, radius);
    painter.fillPath(capsule, withAlpha(color(kind_), 0.13));
}

}  // namespace qm
