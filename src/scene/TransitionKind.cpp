/*
 * Converts transition kinds to and from their stored names, with one table serving both directions
 * so the two cannot disagree.
 */
#include "scene/TransitionKind.h"

#include "base/JsonCoding.h"

namespace qm {

namespace {
// A new kind needs a row here and a larger count, and likewise in kAllTransitionKinds.
constexpr EnumTable<TransitionKind, 5> kTransitionKindNames = {
    {{TransitionKind::cut, "cut"},
     {TransitionKind::crossfade, "crossfade"},
     {TransitionKind::slide, "slide"},
     {TransitionKind::shrinkToCorner, "shrinkToCorner"},
     {TransitionKind::matchMove, "matchMove"}}};
}  // namespace

std::string_view rawValue(TransitionKind kind) { return enumToString(kTransitionKindNames, kind); }

std::optional<TransitionKind> transitionKindFromRawValue(std::string_view text) {
    return enumFromString(kTransitionKindNames, text);
}

}  // namespace qm
