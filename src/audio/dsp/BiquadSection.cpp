/*
 * Computes the coefficients of second-order filters from a frequency, a gain and a width. Each
 * design works in double precision, divides by its own a0 and ends in setCoefficients, which
 * narrows to float. The filter memories are not touched, so a section can be redesigned while a
 * stream runs.
 */
#include "audio/dsp/BiquadSection.h"

#include <cmath>
#include <numbers>

namespace qm {

namespace {
struct Angle {
    double s, k;
};
// Sine and cosine of the normalised frequency: 12000 Hz at 48000 Hz gives w = π/2, so s = 1 and k
// = 0.
Angle angle(double fs, double frequency) {
    const double w = 2 * std::numbers::pi * frequency / fs;
    return {std::sin(w), std::cos(w)};
}
}  // namespace

void BiquadSection::setCoefficients(double b0, double b1, double b2, double a1, double a2) {
    b0_ = static_cast<float>(b0);
    b1_ = static_cast<float>(b1);
    b2_ = static_cast<float>(b2);
    a1_ = static_cast<float>(a1);
    a2_ = static_cast<float>(a2);
}

void BiquadSection::designHighPass(double fs, double frequency) {
    const auto [s, k] = angle(fs, frequency);
    // Dividing by about √2 equals a Q of 0.707, the flat Butterworth response. The three b values
    // sum to zero, so a constant offset is removed.
    const double alpha = s / 1.414;
    const double a0 = 1 + alpha;
    setCoefficients((1 + k) / 2 / a0, -(1 + k) / a0, (1 + k) / 2 / a0, -2 * k / a0,
                    (1 - alpha) / a0);
}

void BiquadSection::designLowShelf(double fs, double frequency, double gainDb) {
    const auto [s, k] = angle(fs, frequency);
    // A is the square root of the linear gain, hence 40 and not 20: 12 dB gives A = 1.995 and a
    // shelf gain of A² = 3.98.
    const double A = std::pow(10.0, gainDb / 40);
    const double alpha = s / 2 * std::numbers::sqrt2;
    const double r = 2 * std::sqrt(A) * alpha;
    const double a0 = (A + 1) + (A - 1) * k + r;
    setCoefficients(A * ((A + 1) - (A - 1) * k + r) / a0, 2 * A * ((A - 1) - (A + 1) * k) / a0,
                    A * ((A + 1) - (A - 1) * k - r) / a0, -2 * ((A - 1) + (A + 1) * k) / a0,
                    ((A + 1) + (A - 1) * k - r) / a0);
}

void BiquadSection::designPeaking(double fs, double frequency, double q, double gainDb) {
    const auto [s, k] = angle(fs, frequency);
    const double A = std::pow(10.0, gainDb / 40);
    const double alpha = s / (2 * q);
    // At the centre the gain is (alpha * A) / (alpha / A) = A². `q` must be above zero because
    // alpha divides by it.
    const double a0 = 1 + alpha / A;
    setCoefficients((1 + alpha * A) / a0, -2 * k / a0, (1 - alpha * A) / a0, -2 * k / a0,
                    (1 - alpha / A) / a0);
}

void BiquadSection::designHighShelf(double fs, double frequency, double gainDb) {
    const auto [s, k] = angle(fs, frequency);
    const double A = std::pow(10.0, gainDb / 40);
    const double alpha = s / 2 * std::numbers::sqrt2;
    const double r = 2 * std::sqrt(A) * alpha;
    // Mirrors the low shelf: the terms with k change sign, which moves the gain to the top of the
    // spectrum.
    const double a0 = (A + 1) - (A - 1) * k + r;
    setCoefficients(A * ((A + 1) + (A - 1) * k + r) / a0, -2 * A * ((A - 1) + (A + 1) * k) / a0,
                    A * ((A + 1) + (A - 1) * k - r) / a0, 2 * ((A - 1) - (A + 1) * k) / a0,
                    ((A + 1) - (A - 1) * k - r) / a0);
}

}  // namespace qm
