/*
 * Colours labels through their palette, with new labels taking the same path as later recolouring.
 */
#include "shell/onboarding/ObLabel.h"

#include <QLabel>

#include "ui/kit/PlainText.h"

namespace qm {

void setObLabelColor(QLabel& label, const QColor& color) {
    QPalette palette = label.palette();
    // Setting all three groups keeps the colour when the window loses focus or the label is
    // disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, color);
    label.setPalette(palette);
}

QLabel* makeObLabel(const QString& text, const QFont& font, const QColor& color, bool wraps) {
    QLabel* label = makePlainLabel(text);
    label->setFont(font);
    label->setWordWrap(wraps);
    setObLabelColor(*label, color);
    return label;
}

}  // namespace qm
