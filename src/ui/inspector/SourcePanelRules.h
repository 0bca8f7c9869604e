#pragma once

#include <QString>

#include "sources/ShapeFill.h"

namespace qm {

// What the source panels show, as plain functions of the values they read.

bool fillShowsSecondColour(ShapeFill::Style style);
bool fillShowsAngle(ShapeFill::Style style);
// The angle truncated to whole degrees: 359.9 reads "359°".
QString angleText(double degrees);
// A text size truncated to whole points: 24.9 reads "24".
QString textSizeText(double size);
// Two decimals: 0.5 reads "0.50".
QString depthText(double depth);

// The Speed slider runs against the seconds per turn, so that right is faster.
inline constexpr double kSpinSliderMin = 2;
inline constexpr double kSpinSliderMax = 30;
double spinSliderValue(double spinSeconds);
double spinSecondsOfSlider(double sliderValue);
// Whole seconds: 12 reads "12s".
QString spinSecondsText(double spinSeconds);

// An overlay's loop count: an optional sign and decimal digits that fit an int; anything else,
// blank text and numbers out of range included, reads as 0 (continuous).
int loopCountOf(const QString& text);
// A "bool" parameter is on for "1" and for "true" in any case.
bool overlayFlagOn(const QString& text);

// The loop picker's segments, and which one a stored count shows.
enum class LoopChoice { once, repeat, continuous };
LoopChoice loopChoiceOf(int count);
inline constexpr int kMinRepeatCount = 2;
inline constexpr int kMaxRepeatCount = 50;

}  // namespace qm
