/*
 * Keeps the whole look in setSelected(), which derives font, icon and style sheet from the stored
 * symbol, tint and padding; the constructor calls it once so that a new button starts out drawn as
 * unselected.
 */
#include "ui/main/TabButton.h"

#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

TabButton::TabButton(const std::string& symbol, const QString& title, QColor tint,
                     int verticalPadding, QWidget* parent)
    : QToolButton(parent), symbol_(symbol), tint_(tint), verticalPadding_(verticalPadding) {
    setText(title);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setCursor(Qt::PointingHandCursor);
    setSelected(false);
}

// Clicking does not select the button by itself; its owner has to call this.
void TabButton::setSelected(bool selected) {
    selected_ = selected;
    const QColor text = selected ? tint_ : foregroundColor(Foreground::secondary);
    QColor fill = tint_;
    // At 0.22 the fill's alpha byte is 38 in hex; at 0 the tint is fully clear.
    fill.setAlphaF(selected ? kSelectedFill : 0);
    QFont font = Font::detailText();
    font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    setFont(font);
    setIcon(symbolIcon(symbol_, text));
    // The number fills %1 first, then the two-string call fills the remaining %2 and %3 in order.
    setStyleSheet(QString("QToolButton { border: none; border-radius: 7px; padding: %1px 12px;"
                          " background: %2; color: %3; }")
                      .arg(verticalPadding_)
                      .arg(fill.name(QColor::HexArgb), text.name(QColor::HexArgb)));
}

}  // namespace qm
