/*
 * Turns the builder's numbers into short texts: seconds are rounded to a fixed count of decimals,
 * while degrees and percent are cut toward zero.
 */
#include "ui/builder/BuilderFormat.h"

#include <charconv>
#include <cmath>

namespace qm {

namespace {

// As printf's "%.Nf" rounds, without the process locale's decimal mark.
QString fixed(double value, int decimals) {
    char text[64];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return QString::fromLatin1(text, static_cast<qsizetype>(end - text));
}

}  // namespace

// 0.26 gives "0.3s"; 0.25 is an exact tie and goes to the even digit, "0.2s".
QString seconds1(double seconds) { return fixed(seconds, 1) + QLatin1Char('s'); }
QString seconds2(double seconds) { return fixed(seconds, 2) + QLatin1Char('s'); }
QString countText(long long n) { return QString::number(n); }

QString truncatedDegrees(double degrees) {
    // Cut toward zero on both sides: 12.7 gives 12° and -12.7 gives -12°.
    return QString::number(static_cast<long long>(std::trunc(degrees))) + QStringLiteral("°");
}

QString truncatedPercent(double fraction) {
    return QString::number(static_cast<long long>(std::trunc(fraction * 100))) +
           QStringLiteral("%");
}

}  // namespace qm
