#include "ui/panels/BarButton.h"

#include "ui/kit/SymbolIcon.h"
#include "ui/kit/Theme.h"

namespace qm {

BarButton::BarButton(std::string symbol, const QString& text, const QString& help, QWidget* parent)
    : QToolButton(parent), symbol_(std::move(symbol)) {
    setText(text);
    setToolTip(help);
    setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    setFocusPolicy(Qt::NoFocus);
    restyle();
}

void BarButton::setTinted(bool tinted) {
    if (tinted_ == tinted) return;
    tinted_ = tinted;
    restyle();
}

void BarButton::restyle() {
    const QColor teal = themeColor(ThemeColor::teal);
    setIcon(symbolIcon(symbol_, tinted_ ? std::optional(teal) : std::nullopt));
    if (!tinted_) {
        setStyleSheet({});
        return;
    }
    QColor fill = teal;
    fill.setAlphaF(0.25f);
    setStyleSheet(QString("QToolButton { background: %1; color: %2; border: 1px solid %2;"
                          " border-radius: 4px; padding: 2px 4px; }")
                      .arg(fill.name(QColor::HexArgb), teal.name(QColor::HexArgb)));
}

}  // namespace qm
