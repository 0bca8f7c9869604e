#pragma once

#include <QString>
#include <cstddef>
#include <optional>

#include "base/Geometry.h"
#include "scene/CornerPin.h"
#include "scene/FilterParam.h"
#include "scene/LayerAnimation.h"

namespace qm {

// What the inspector's rows show and write, as plain functions of the stored values.

// "Scale" runs over the decimal logarithm of the width.
inline constexpr double kScaleSliderMin = -1.69897;  // log10(0.02)
inline constexpr double kScaleSliderMax = 1.60206;   // log10(40)
double scaleSliderValue(const Size& size);
Size scaledSize(double sliderValue);
QString scaleText(const Size& size);
QString rotationText(float radians);

// The zoom and pan a crop implies, and the square crop a zoom and pan make; an absent argument
// keeps what the current crop implies.
struct ZoomPan {
    double zoom = 1;
    double panX = 0;
    double panY = 0;
};
ZoomPan zoomPanOf(const Rect& crop);
Rect zoomPanCrop(const Rect& crop, std::optional<double> zoom, std::optional<double> panX,
                 std::optional<double> panY);
QString zoomText(double zoom);

// The layer's loop or its enter or exit move is running.
bool animationActive(const LayerAnimation& animation);
QString speedText(double speed);

QString filterValueText(const FilterParam& param, double value);
QString regionCountText(std::size_t count);
QString effectCountText(std::size_t count);

CornerPin fullFramePin();

}  // namespace qm
