#pragma once

#include <string>

namespace qm {

// The linear mapping between a value over min…max and a slider's whole-number positions 0…steps.
struct SliderScale {
    double min = 0;
    double max = 1;
    int steps = 1000;

    // 1000 steps per unit of the range: the gain faders and sliders.
    static SliderScale perUnit(double min, double max);
    // 1000 steps over the whole range: the filter editor's rows.
    static SliderScale overRange(double min, double max);

    // The nearest position; a value outside the range (or not a number) sits at an end.
    int position(double value) const;
    double value(int position) const;
};

// A gain as the faders read it out: "−∞" at or below 0.001, else whole decibels with a sign.
std::string gainReadout(float gain);

}  // namespace qm
