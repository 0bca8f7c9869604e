#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "switcher/CustomTransition.h"

namespace qm {

class SwitcherEngine;
enum class TransitionKind;

// One entry of the transition picker: a built-in kind by its raw value, a saved custom
// transition as "custom:<UUID>".
struct TransitionMenuEntry {
    std::string title;
    std::string token;
    bool dividerBefore = false;

    bool operator==(const TransitionMenuEntry&) const = default;
};

inline constexpr std::string_view kCustomTokenPrefix = "custom:";

// The five built-ins, then (after a divider) the store's customs in store order.
std::vector<TransitionMenuEntry> transitionMenuEntries(
    const std::vector<CustomTransition>& customs);

// The duration a built-in kind resets to when chosen.
double builtInDuration(TransitionKind kind);

// The entry the switcher's selection names.
std::string selectionToken(const SwitcherEngine& switcher);

// Applies a picked entry: a known custom becomes the selected custom (kind and duration kept);
// a built-in clears the custom and sets its kind and duration; anything else changes nothing.
void applySelectionToken(SwitcherEngine& switcher, const std::vector<CustomTransition>& customs,
                         std::string_view token);

// The duration slider shows for a built-in other than cut.
bool showsDurationRow(const SwitcherEngine& switcher);

}  // namespace qm
