/*
 * One call sets a label's text, visibility and colour together.
 */
#include "ui/panels/HealthLine.h"

#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

HealthLine::HealthLine(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFont(textFont(TextStyle::caption2));
}

void HealthLine::setHealth(const QString& text, bool warning) {
    setText(text);
    // An empty text hides the label, so a layout gives it no room.
    setVisible(!text.isEmpty());
    setTextColor(*this,
                 warning ? themeColor(ThemeColor::orange) : foregroundColor(Foreground::secondary));
}

}  // namespace qm
