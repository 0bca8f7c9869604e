/*
 * Builds the application's fonts from one family list and hands them out as shared constants. The
 * named styles go through textFont(), apart from the section title, and the application default is
 * the body style.
 */
#include "ui/kit/TextStyles.h"

#include <QApplication>
#include <QStringList>

namespace qm {
QFont systemFont(int pixelSize, QFont::Weight weight) {
    QFont font;
    // Families are tried in order, so the emoji font serves characters the first one lacks.
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Noto Color Emoji")});
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

const QFont& textFont(TextStyle style) {
    // Function-local statics put off making the fonts until the first call, which must come after
    // the application object exists, as QFont needs it. That call makes all six.
    static const QFont body = systemFont(13);
    static const QFont callout = systemFont(12);
    static const QFont caption = systemFont(10);
    static const QFont headline = systemFont(13, QFont::DemiBold);
    static const QFont title3 = systemFont(15);
    static const QFont title2 = systemFont(17);
    switch (style) {
        case TextStyle::body:
            return body;
        case TextStyle::callout:
            return callout;
        case TextStyle::caption:
        case TextStyle::caption2:
            return caption;
        case TextStyle::headline:
            return headline;
        case TextStyle::title3:
            return title3;
        case TextStyle::title2:
            return title2;
    }
    return body;
}

namespace Font {

const QFont& sectionTitle() {
    // Has its own font because title3 shares the size, 15, but not the weight.
    static const QFont font = systemFont(15, QFont::DemiBold);
    return font;
}
const QFont& bodyText() { return textFont(TextStyle::body); }
const QFont& detailText() { return textFont(TextStyle::callout); }
const QFont& helpText() { return textFont(TextStyle::callout); }

}  // namespace Font

void applyApplicationFont(QApplication& app) { app.setFont(textFont(TextStyle::body)); }

}  // namespace qm
