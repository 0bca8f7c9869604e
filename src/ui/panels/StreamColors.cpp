/*
 * Maps each status dot value to a colour of the current theme.
 */
#include "ui/panels/StreamColors.h"

#include "ui/kit/Theme.h"

namespace qm {

QColor streamDotQColor(StreamDotColor dot) {
    switch (dot) {
        // Scales the alpha the colour already has: 0.6 would become 0.21.
        case StreamDotColor::idle: {
            QColor faint = foregroundColor(Foreground::secondary);
            faint.setAlphaF(faint.alphaF() * 0.35);
            return faint;
        }
        case StreamDotColor::orange:
            return themeColor(ThemeColor::orange);
        case StreamDotColor::yellow:
            return themeColor(ThemeColor::yellow);
        case StreamDotColor::red:
            return themeColor(ThemeColor::red);
    }
    // Reached only by a value outside the enumerators; the result is an invalid QColor.
    return {};
}

}  // namespace qm
