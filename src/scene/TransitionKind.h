#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace qm {

// The built-in transitions, stored by raw value (the case name).
enum class TransitionKind { cut, crossfade, slide, shrinkToCorner, matchMove };

inline constexpr std::array<TransitionKind, 5> kAllTransitionKinds = {
    TransitionKind::cut, TransitionKind::crossfade, TransitionKind::slide,
    TransitionKind::shrinkToCorner, TransitionKind::matchMove};

std::string_view rawValue(TransitionKind kind);
// Exact, case-sensitive match of a raw value.
std::optional<TransitionKind> transitionKindFromRawValue(std::string_view text);

}  // namespace qm
