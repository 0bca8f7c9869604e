/*
 * Converts between the values that source configurations hold and what the panels show, without
 * touching widgets or sources.
 */
#include "ui/inspector/SourcePanelRules.h"

#include <QRegularExpression>
#include <cmath>

namespace qm {

namespace {
// The sum of the slider's ends, 2 + 30, so the range maps onto itself reversed: 2 seconds sits at
// 30 and 30 seconds at 2.
constexpr double kSpinSliderSum = 32;

// Truncation towards zero, also for values no integer holds.
long long truncated(double value) {
    // Casting a double that long long cannot hold is undefined, so NaN and infinities become 0 and
    // huge values are capped just inside the limit.
    if (!std::isfinite(value)) return 0;
    if (value >= 9.2e18) return 9'200'000'000'000'000'000LL;
    if (value <= -9.2e18) return -9'200'000'000'000'000'000LL;
    return static_cast<long long>(value);
}
}  // namespace

bool fillShowsSecondColour(ShapeFill::Style style) { return style != ShapeFill::Style::solid; }

bool fillShowsAngle(ShapeFill::Style style) {
    return style == ShapeFill::Style::linear || style == ShapeFill::Style::angular;
}

QString angleText(double degrees) { return QString::number(truncated(degrees)) + QChar(0x00B0); }

QString textSizeText(double size) { return QString::number(truncated(size)); }

QString depthText(double depth) { return QString::asprintf("%.2f", depth); }

double spinSliderValue(double spinSeconds) { return kSpinSliderSum - spinSeconds; }

double spinSecondsOfSlider(double sliderValue) { return kSpinSliderSum - sliderValue; }

QString spinSecondsText(double spinSeconds) { return QString::asprintf("%.0fs", spinSeconds); }

int loopCountOf(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+$"));
    // toInt() alone would accept surrounding blanks; here " 5" reads 0 while "+5" reads 5.
    if (!form.match(text).hasMatch()) return 0;
    bool ok = false;
    const int count = text.toInt(&ok, 10);
    return ok ? count : 0;
}

bool overlayFlagOn(const QString& text) {
    return text == QLatin1String("1") ||
           text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

LoopChoice loopChoiceOf(int count) {
    if (count == 0) return LoopChoice::continuous;
    if (count == 1) return LoopChoice::once;
    // Negative counts land here too, as does any count above the stepper's range.
    return LoopChoice::repeat;
}

}  // namespace qm
