/*
 * Translates between the switcher's transition selection and the string tokens a picker carries.
 * Entries and the current selection get their tokens by the same scheme, so the selection's token
 * can be compared with an entry's, and applySelectionToken reads it back. No state is kept here:
 * the selection lives in the switcher and the customs come from the caller.
 */
#include "ui/main/TransitionMenu.h"

#include <algorithm>

#include "scene/TransitionKind.h"
#include "switcher/SwitcherEngine.h"

namespace qm {

namespace {

std::string menuTitle(TransitionKind kind) {
    switch (kind) {
        case TransitionKind::cut:
            return "Cut";
        case TransitionKind::crossfade:
            return "Crossfade";
        case TransitionKind::slide:
            return "Slide";
        case TransitionKind::shrinkToCorner:
            return "Shrink to Corner";
        case TransitionKind::matchMove:
            return "Match Move";
    }
    return {};
}

}  // namespace

std::vector<TransitionMenuEntry> transitionMenuEntries(
    const std::vector<CustomTransition>& customs) {
    std::vector<TransitionMenuEntry> entries;
    for (TransitionKind kind : kAllTransitionKinds) {
        entries.push_back({menuTitle(kind), std::string(rawValue(kind))});
    }
    for (const CustomTransition& custom : customs) {
        // The address test holds for the first custom alone, so one divider separates the groups.
        // With no customs the loop body doesn't run and front() isn't called on an empty vector.
        entries.push_back({custom.name, std::string(kCustomTokenPrefix) + custom.id.toString(),
                           &custom == &customs.front()});
    }
    return entries;
}

double builtInDuration(TransitionKind kind) {
    switch (kind) {
        case TransitionKind::shrinkToCorner:
            return 0.8;
        case TransitionKind::matchMove:
            return 0.6;
        default:
            return 0.5;
    }
}

std::string selectionToken(const SwitcherEngine& switcher) {
    if (const auto& custom = switcher.selectedCustomTransition()) {
        return std::string(kCustomTokenPrefix) + custom->id.toString();
    }
    return std::string(rawValue(switcher.selectedTransition()));
}

void applySelectionToken(SwitcherEngine& switcher, const std::vector<CustomTransition>& customs,
                         std::string_view token) {
    // The prefix settles the branch: a token that has it isn't tried as a built-in, even when its
    // id fails to parse or matches no custom.
    if (token.starts_with(kCustomTokenPrefix)) {
        const auto id = Uuid::parse(token.substr(kCustomTokenPrefix.size()));
        if (!id) {
            return;
        }
        const auto found = std::find_if(customs.begin(), customs.end(),
                                        [&](const CustomTransition& c) { return c.id == *id; });
        if (found != customs.end()) {
            switcher.setSelectedCustomTransition(*found);
        }
        return;
    }
    const auto kind = transitionKindFromRawValue(token);
    if (!kind) {
        return;
    }
    // The custom has to go, because selectionToken and showsDurationRow look at it before the
    // kind. Picking matchMove then leaves no custom, that kind and a duration of 0.6.
    switcher.setSelectedCustomTransition(std::nullopt);
    switcher.setSelectedTransition(*kind);
    switcher.setTransitionDuration(builtInDuration(*kind));
}

bool showsDurationRow(const SwitcherEngine& switcher) {
    return !switcher.selectedCustomTransition() &&
           switcher.selectedTransition() != TransitionKind::cut;
}

}  // namespace qm
