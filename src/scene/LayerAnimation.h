#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace qm {

struct RenderLayer;

// A layer's looping motion and its one-shot enter and exit moves. Instants are host-clock
// seconds (`HostClock`).
struct LayerAnimation {
    enum class Kind { none, fade, rotateCW, rotateCCW, jitter };
    enum class Move { none, fade, pop, slideLeft, slideRight, slideTop, slideBottom };

    static constexpr std::array<Kind, 5> allKinds = {Kind::none, Kind::fade, Kind::rotateCW,
                                                     Kind::rotateCCW, Kind::jitter};
    static constexpr std::array<Move, 7> allMoves = {
        Move::none,       Move::fade,     Move::pop,        Move::slideLeft,
        Move::slideRight, Move::slideTop, Move::slideBottom};

    Kind kind = Kind::none;
    double speed = 1.0;  // below 0.05 acts as 0.05
    Move enter = Move::none;
    double enterDuration = 0.35;    // below 0.05 acts as 0.05
    std::optional<double> enterAt;  // set while an enter move plays
    Move exit = Move::none;
    double exitDuration = 0.3;     // below 0.05 acts as 0.05
    std::optional<double> exitAt;  // set once the layer is leaving

    bool operator==(const LayerAnimation&) const = default;

    // Applies the enter move, the exit move and the looping motion at host time `t`.
    void apply(RenderLayer& layer, double t) const;
    // One move: amount 0 leaves the layer unchanged, 1 is fully displaced (not arrived, or gone).
    static void applyMove(Move move, RenderLayer& layer, double amount);
};

std::string_view rawValue(LayerAnimation::Kind kind);
std::string_view rawValue(LayerAnimation::Move move);
std::optional<LayerAnimation::Kind> layerAnimationKindFromRawValue(std::string_view text);
std::optional<LayerAnimation::Move> layerAnimationMoveFromRawValue(std::string_view text);

bool isFinite(const LayerAnimation& animation);

void to_json(nlohmann::json& j, const LayerAnimation& animation);
void from_json(const nlohmann::json& j, LayerAnimation& animation);

}  // namespace qm
