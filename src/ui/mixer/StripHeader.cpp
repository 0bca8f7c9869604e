/*
 * Puts a tinted icon and a title side by side. The constructor goes through the same setters as
 * later changes, and the symbol's name is kept because each new tint needs a freshly drawn pixmap.
 */
#include "ui/mixer/StripHeader.h"

#include <QHBoxLayout>
#include <QLabel>

#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"

namespace qm {

StripHeader::StripHeader(const std::string& symbol, const QColor& tint, const QString& title,
                         QWidget* parent)
    : QWidget(parent), symbol_(symbol), icon_(new QLabel(this)), title_(makePlainLabel({}, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    QFont semibold = textFont(TextStyle::callout);
    semibold.setWeight(QFont::DemiBold);
    title_->setFont(semibold);
    // The title's own width is ignored in the layout, so a long name is cut off rather than
    // widening the strip; the tooltip still gives it in full.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(icon_);
    layout->addWidget(title_, 1);
    setTint(tint);
    setTitle(title);
}

void StripHeader::setTint(const QColor& tint) {
    // The icon takes the line height of the title's font, so the two match in size.
    const int size = QFontMetrics(textFont(TextStyle::callout)).height();
    icon_->setPixmap(symbolPixmap(symbol_, size, tint, devicePixelRatioF()));
}

void StripHeader::setTitle(const QString& title) {
    title_->setText(title);
    title_->setToolTip(title);
}

QString StripHeader::title() const { return title_->text(); }

}  // namespace qm
