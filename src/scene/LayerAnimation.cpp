/*
 * Converts a layer's animation settings to and from JSON and tests their numbers for finiteness.
 * Two name tables drive both directions, so a text written for a kind or move is the one looked up
 * on reading. Writing replaces non-finite numbers or drops them, while reading starts from the
 * defaults and overlays what the object holds.
 */
#include "scene/LayerAnimation.h"

#include "base/JsonCoding.h"
#include "scene/FiniteValues.h"

namespace qm {

namespace {
using Kind = LayerAnimation::Kind;
using Move = LayerAnimation::Move;

constexpr EnumTable<Kind, 5> kKindNames = {{{Kind::none, "none"},
                                            {Kind::fade, "fade"},
                                            {Kind::rotateCW, "rotateCW"},
                                            {Kind::rotateCCW, "rotateCCW"},
                                            {Kind::jitter, "jitter"}}};

// Serves both `enter` and `exit`. These texts end up in stored JSON, so renaming one leaves
// existing data with a text the table no longer lists.
constexpr EnumTable<Move, 7> kMoveNames = {{{Move::none, "none"},
                                            {Move::fade, "fade"},
                                            {Move::pop, "pop"},
                                            {Move::slideLeft, "slideLeft"},
                                            {Move::slideRight, "slideRight"},
                                            {Move::slideTop, "slideTop"},
                                            {Move::slideBottom, "slideBottom"}}};

// An unset instant counts as finite. The `qm::` is needed: unqualified, the name would find this
// function first, turn the double back into an optional and recurse without end.
bool isFinite(const std::optional<double>& instant) { return !instant || qm::isFinite(*instant); }

// Leaves `out` untouched when the key is missing or null, so the caller has to put the default
// there first.
template <class E, std::size_t N>
void readLenientEnum(const Json& j, std::string_view key, const EnumTable<E, N>& table,
                     std::string_view typeName, E& out) {
    auto found = j.find(key);
    if (found == j.end() || found->is_null()) return;
    out = enumFromJson(table, *found, typeName);
}
}  // namespace

std::string_view rawValue(Kind kind) { return enumToString(kKindNames, kind); }
std::string_view rawValue(Move move) { return enumToString(kMoveNames, move); }

std::optional<Kind> layerAnimationKindFromRawValue(std::string_view text) {
    return enumFromString(kKindNames, text);
}

std::optional<Move> layerAnimationMoveFromRawValue(std::string_view text) {
    return enumFromString(kMoveNames, text);
}

bool isFinite(const LayerAnimation& a) {
    return qm::isFinite(a.speed) && qm::isFinite(a.enterDuration) && isFinite(a.enterAt) &&
           qm::isFinite(a.exitDuration) && isFinite(a.exitAt);
}

void to_json(Json& j, const LayerAnimation& animation) {
    // Repairs work on a copy because the input is const; an infinite speed, for example, is
    // written as 1.0 and the caller's value stays infinite.
    LayerAnimation a = animation;
    const LayerAnimation defaults;
    repairNonFinite(a.speed, defaults.speed, "animation speed");
    repairNonFinite(a.enterDuration, defaults.enterDuration, "animation enter duration");
    repairNonFinite(a.exitDuration, defaults.exitDuration, "animation exit duration");
    j = Json{{"kind", rawValue(a.kind)},   {"speed", a.speed},
             {"enter", rawValue(a.enter)}, {"enterDuration", a.enterDuration},
             {"exit", rawValue(a.exit)},   {"exitDuration", a.exitDuration}};
    // A start instant that is not a number would never play; it is left out like an unset one.
    if (a.enterAt && qm::isFinite(*a.enterAt)) j["enterAt"] = *a.enterAt;
    if (a.exitAt && qm::isFinite(*a.exitAt)) j["exitAt"] = *a.exitAt;
}

void from_json(const Json& j, LayerAnimation& a) {
    requireObject(j, "LayerAnimation");
    // Clears whatever `a` held before, so an object without "enter" yields `Move::none` and not
    // the previous move.
    a = LayerAnimation{};
    readLenientEnum(j, "kind", kKindNames, "LayerAnimation.Kind", a.kind);
    readLenient(j, "speed", a.speed);
    readLenientEnum(j, "enter", kMoveNames, "LayerAnimation.Move", a.enter);
    readLenient(j, "enterDuration", a.enterDuration);
    readLenient(j, "enterAt", a.enterAt);
    readLenientEnum(j, "exit", kMoveNames, "LayerAnimation.Move", a.exit);
    readLenient(j, "exitDuration", a.exitDuration);
    readLenient(j, "exitAt", a.exitAt);
}

}  // namespace qm
