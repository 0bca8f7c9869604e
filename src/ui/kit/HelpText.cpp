/*
 * Configures a wrapping plain-text label once, at construction.
 */
#include "ui/kit/HelpText.h"

#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

HelpText::HelpText(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
    setFont(Font::helpText());
    setForeground(*this, Foreground::secondary);
    // Minimum takes the hinted height as the least one, and height-for-width makes that height
    // follow the wrapping.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

}  // namespace qm
