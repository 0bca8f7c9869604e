#pragma once

#include <QString>
#include <array>
#include <optional>

namespace qm {

// The guide's steps in walking order; the raw value is the place in that order.
enum class OnboardingStep { welcome, tour, canvas, recording, camera, audio, ai, source };

inline constexpr std::array kOnboardingSteps{OnboardingStep::welcome, OnboardingStep::tour,
                                             OnboardingStep::canvas,  OnboardingStep::recording,
                                             OnboardingStep::camera,  OnboardingStep::audio,
                                             OnboardingStep::ai,      OnboardingStep::source};

QString stepTitle(OnboardingStep step);
const char* stepSymbol(OnboardingStep step);
// None outside 0 to 7.
std::optional<OnboardingStep> stepFromRaw(int raw);
// One step on or back, staying at the end it would pass.
OnboardingStep nextStep(OnboardingStep step);
OnboardingStep previousStep(OnboardingStep step);
inline bool isFirstStep(OnboardingStep step) { return step == OnboardingStep::welcome; }
inline bool isLastStep(OnboardingStep step) { return step == OnboardingStep::source; }

}  // namespace qm
