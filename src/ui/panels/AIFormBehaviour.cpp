/*
 * Gives the AI forms common rules for when to redraw, when the user may generate and how the
 * shared error appears.
 */
#include "ui/panels/AIFormBehaviour.h"

#include "ai/AIConfig.h"
#include "app/AIGeneration.h"
#include "ui/kit/CoalescedRefresh.h"

namespace qm {

void redrawOnAIChanges(QWidget* form, AIConfig& config,
                       std::initializer_list<AIConfigSignal> configSignals,
                       AIGeneration& generation,
                       std::initializer_list<AIGenerationSignal> generationSignals,
                       std::function<void()> redraw) {
    auto* refresher = new CoalescedRefresh(form, std::move(redraw));
    // Each form depends on the three keys and the shared error, so callers list only the signals
    // particular to them.
    for (AIConfigSignal signal : {&AIConfig::anthropicKeyChanged, &AIConfig::googleKeyChanged,
                                  &AIConfig::elevenlabsKeyChanged})
        refresher->watch(&config, signal);
    for (AIConfigSignal signal : configSignals) refresher->watch(&config, signal);
    for (AIGenerationSignal signal : generationSignals) refresher->watch(&generation, signal);
    refresher->watch(&generation, &AIGeneration::aiErrorChanged);
}

void showGenerateState(PromptField& prompt, BusyButton& generate, bool busy, bool ready,
                       bool hasPrompt) {
    prompt.setEnabled(!busy);
    generate.setBusy(busy);
    // The form's own conditions are not enough: a running request also keeps the button off,
    // preventing a second click.
    generate.setEnabled(!busy && ready && hasPrompt);
}

void showError(SymbolLine& line, const std::optional<QString>& error) {
    line.setText(error.value_or(QString()));
    // Presence decides, not content: an error holding an empty string still shows the row.
    line.setVisible(error.has_value());
}

}  // namespace qm
