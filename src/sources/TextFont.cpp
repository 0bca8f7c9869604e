/*
 * Picks a QFont from a family name and two traits. It starts from a plain font and swaps in a bold
 * or italic face only if realFace finds one among the family's styles.
 */
#include "sources/TextFont.h"

#include <QFontDatabase>
#include <QStringList>
#include <cstdlib>
#include <optional>

namespace qm {

namespace {
// The style of `family` with exactly the asked traits, the one nearest the usual weight.
std::optional<QString> realFace(const QString& family, bool bold, bool italic) {
    const int wanted = bold ? QFont::Bold : QFont::Normal;
    std::optional<QString> best;
    int bestDistance = 0;
    for (const QString& style : QFontDatabase::styles(family)) {
        // Both traits have to match, so asking for bold alone passes over a bold italic face.
        if (QFontDatabase::bold(family, style) != bold) continue;
        if (QFontDatabase::italic(family, style) != italic) continue;
        const int distance = std::abs(QFontDatabase::weight(family, style) - wanted);
        // For bold, a face of weight 700 beats one of 600, which is 100 away. On a tie the style
        // listed first stays.
        if (!best || distance < bestDistance) {
            best = style;
            bestDistance = distance;
        }
    }
    return best;
}
}  // namespace

QFont resolveTextFont(const std::string& family, double pointSize, bool bold, bool italic) {
    const QString name = QString::fromStdString(family);
    QFont font = QFontDatabase::families().contains(name)
                     ? QFont(name)
                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    if (bold || italic) {
        // Read back from the font, so after a fallback the search runs in the system font's
        // family.
        const QString resolvedFamily = font.family();
        if (auto style = realFace(resolvedFamily, bold, italic)) {
            // The 12 is only a placeholder; setPointSizeF below sets the size for both paths.
            font = QFontDatabase::font(resolvedFamily, *style, 12);
        }
    }
    font.setPointSizeF(pointSize);
    return font;
}

}  // namespace qm
