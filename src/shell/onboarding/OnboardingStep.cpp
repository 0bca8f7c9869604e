/*
 * Maps a step to its title and symbol name and does the arithmetic of walking between steps. Both
 * walks go through stepFromRaw, so the range check sits in one place. It relies on
 * kOnboardingSteps listing the steps in the enum's own order.
 */
#include "shell/onboarding/OnboardingStep.h"

namespace qm {

QString stepTitle(OnboardingStep step) {
    switch (step) {
        case OnboardingStep::welcome:
            return QStringLiteral("Welcome");
        case OnboardingStep::tour:
            return QStringLiteral("The Big Picture");
        case OnboardingStep::canvas:
            return QStringLiteral("Canvas");
        case OnboardingStep::recording:
            return QStringLiteral("Recording");
        case OnboardingStep::camera:
            return QStringLiteral("Virtual Camera");
        case OnboardingStep::audio:
            return QStringLiteral("Audio Devices");
        case OnboardingStep::ai:
            return QStringLiteral("AI (optional)");
        case OnboardingStep::source:
            return QStringLiteral("First Source");
    }
    // Reached only by a value outside the enum, such as a bad cast, since each enumerator returns
    // above.
    return {};
}

const char* stepSymbol(OnboardingStep step) {
    switch (step) {
        case OnboardingStep::welcome:
            return "hand.wave";
        case OnboardingStep::tour:
            return "map";
        case OnboardingStep::canvas:
            return "aspectratio";
        case OnboardingStep::recording:
            return "record.circle";
        case OnboardingStep::camera:
            return "web.camera";
        case OnboardingStep::audio:
            return "speaker.wave.2";
        case OnboardingStep::ai:
            return "sparkles";
        case OnboardingStep::source:
            return "video";
    }
    return "";
}

std::optional<OnboardingStep> stepFromRaw(int raw) {
    // Checked before the cast to size_t, which would turn -1 into a huge index. Raw 7 gives
    // source, 8 gives none.
    if (raw < 0 || raw >= int(kOnboardingSteps.size())) return std::nullopt;
    return kOnboardingSteps[std::size_t(raw)];
}

OnboardingStep nextStep(OnboardingStep step) {
    // From ai, 6 + 1 = 7 gives source; from source, 8 is out of range and the fallback stays on
    // source.
    return stepFromRaw(int(step) + 1).value_or(OnboardingStep::source);
}

OnboardingStep previousStep(OnboardingStep step) {
    return stepFromRaw(int(step) - 1).value_or(OnboardingStep::welcome);
}

}  // namespace qm
