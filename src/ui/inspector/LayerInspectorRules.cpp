/*
 * Converts between stored layer values and what the inspector's controls display, keeping no
 * state. Scale and zoom with pan have a function for each direction; most of the others build
 * display text.
 */
#include "ui/inspector/LayerInspectorRules.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

QString countText(std::size_t count, const char* noun) {
    return QStringLiteral("%1 %2%3")
        .arg(static_cast<qlonglong>(count))
        .arg(QLatin1String(noun))
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

// Rounds half away from zero, as the readouts do.
qlonglong rounded(double value) {
    return std::isfinite(value) ? static_cast<qlonglong>(std::llround(value)) : 0;
}

// Drops the fraction toward zero, so 75.6 becomes 75; a non-finite value becomes 0 because casting
// it to an integer is undefined.
qlonglong truncated(double value) {
    return std::isfinite(value) ? static_cast<qlonglong>(std::trunc(value)) : 0;
}

}  // namespace

// The floor keeps the logarithm finite for zero or negative widths and matches the slider's lower
// end; width 1 gives 0.
double scaleSliderValue(const Size& size) { return std::log10(std::max(size.width, 0.02)); }

// Both axes get the same factor, so unequal scales are not kept: 0.30103 gives about 2 by 2.
Size scaledSize(double sliderValue) {
    const double s = std::pow(10.0, sliderValue);
    return {s, s};
}

QString scaleText(const Size& size) { return QStringLiteral("%1%").arg(rounded(size.width * 100)); }

QString rotationText(float radians) {
    return QStringLiteral("%1°").arg(rounded(static_cast<double>(radians) * 180 / M_PI));
}

// Pan is the share of the free space that lies before the crop: x 0.25 with width 0.5 gives zoom 2
// and pan 0.5. A full-size axis has no free space, so its pan is 0 instead of a division by zero.
ZoomPan zoomPanOf(const Rect& crop) {
    const double x = crop.origin.x, y = crop.origin.y;
    const double w = crop.size.width, h = crop.size.height;
    return {1 / std::max(w, 0.0001), 1 - w > 0.0001 ? x / (1 - w) : 0,
            1 - h > 0.0001 ? y / (1 - h) : 0};
}

// Zoom 4 with pan 0.5 gives a side of 0.25 at origin 0.375. A zoom below 1 counts as 1, where the
// origin is 0 and the pan is therefore lost from the crop.
Rect zoomPanCrop(const Rect& crop, std::optional<double> zoom, std::optional<double> panX,
                 std::optional<double> panY) {
    const ZoomPan current = zoomPanOf(crop);
    const double z = zoom.value_or(current.zoom);
    const double s = z >= 1 ? std::min(1 / z, 1.0) : 1.0;
    const double px = panX.value_or(current.panX);
    const double py = panY.value_or(current.panY);
    return {{(1 - s) * px, (1 - s) * py}, {s, s}};
}

QString zoomText(double zoom) { return QString::asprintf("%.1f×", zoom); }

bool animationActive(const LayerAnimation& animation) {
    return animation.kind != LayerAnimation::Kind::none || animation.enterAt.has_value() ||
           animation.exitAt.has_value();
}

QString speedText(double speed) { return QString::asprintf("%.1f×", speed); }

QString filterValueText(const FilterParam& param, double value) {
    if (param.unit == "K") return QStringLiteral("%1 K").arg(truncated(value));
    if (param.unit == "°") return QStringLiteral("%1°").arg(truncated(value));
    if (param.unit == "EV") return QString::asprintf("%+.1f EV", value);
    if (param.unit == "%") return QStringLiteral("%1%").arg(truncated(value * 100));
    return QString::asprintf("%.2f", value);
}

QString regionCountText(std::size_t count) { return countText(count, "region"); }

QString effectCountText(std::size_t count) { return countText(count, "effect"); }

CornerPin fullFramePin() { return {{0, 0}, {1, 0}, {0, 1}, {1, 1}}; }

}  // namespace qm
