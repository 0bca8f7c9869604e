#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <functional>
#include <initializer_list>
#include <optional>

#include "ui/panels/AIPanelParts.h"

namespace qm {

class AIConfig;
class AIGeneration;

// What the AI generation forms do alike.

using AIConfigSignal = void (AIConfig::*)();
using AIGenerationSignal = void (AIGeneration::*)();

// Redraws `form` once per event-loop turn when any API key, one of `configSignals`, one of
// `generationSignals` or the shared error changes.
void redrawOnAIChanges(QWidget* form, AIConfig& config,
                       std::initializer_list<AIConfigSignal> configSignals,
                       AIGeneration& generation,
                       std::initializer_list<AIGenerationSignal> generationSignals,
                       std::function<void()> redraw);

// The prompt locked and the button spinning while busy; the button live only when the form is
// ready and has a prompt.
void showGenerateState(PromptField& prompt, BusyButton& generate, bool busy, bool ready,
                       bool hasPrompt);

// The shared error on the form's error row, which hides without one.
void showError(SymbolLine& line, const std::optional<QString>& error);

// A request's completion: on success the form, when it is still there, clears its prompt and
// name; the host gets the result either way, since the form may be replaced while it runs.
template <class Result>
std::function<void(std::optional<Result>)> clearFormThenHandOver(
    QWidget* form, PromptField* prompt, QLineEdit* name, std::function<void(const Result&)> host) {
    return [form = QPointer<QWidget>(form), prompt, name,
            host = std::move(host)](std::optional<Result> result) {
        if (!result) return;
        if (form) {
            prompt->clear();
            name->clear();
        }
        if (host) host(*result);
    };
}

}  // namespace qm
