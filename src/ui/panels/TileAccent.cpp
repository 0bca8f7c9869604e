/*
 * Resolves a tile's accent to a QColor, preferring an explicit RGB value over the named theme
 * colour.
 */
#include "ui/panels/TileAccent.h"

#include "ui/kit/Theme.h"

namespace qm {

namespace {

// Several names share a shade: cyan comes out as teal and indigo as blue. With no default label,
// compilers can warn about an unhandled enumerator; the final return covers values outside the
// enum.
QColor namedColor(NamedColor named) {
    switch (named) {
        case NamedColor::gray:
            return themeColor(ThemeColor::grey);
        case NamedColor::red:
            return themeColor(ThemeColor::red);
        case NamedColor::orange:
            return themeColor(ThemeColor::orange);
        case NamedColor::yellow:
            return themeColor(ThemeColor::yellow);
        case NamedColor::green:
            return themeColor(ThemeColor::green);
        case NamedColor::teal:
        case NamedColor::cyan:
            return themeColor(ThemeColor::teal);
        case NamedColor::blue:
        case NamedColor::indigo:
            return themeColor(ThemeColor::blue);
        case NamedColor::purple:
            return themeColor(ThemeColor::purple);
    }
    return themeColor(ThemeColor::blue);
}

}  // namespace

QColor tileAccent(const TileColor& color) {
    // The OR fills in the alpha byte, so 0x336699 becomes 0xff336699, fully opaque.
    if (color.rgb) return QColor::fromRgb(QRgb(0xff000000u | *color.rgb));
    return namedColor(color.named);
}

}  // namespace qm
