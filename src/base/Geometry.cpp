/*
 * Converts geometry values to and from JSON arrays through the overloads the JSON library finds by
 * argument type. Points and sizes share `readPair`, and a rect nests the two, so a malformed inner
 * pair fails the whole rect.
 */
#include "base/Geometry.h"

#include <nlohmann/json.hpp>

#include "base/JsonCoding.h"

namespace qm {

namespace {
std::pair<double, double> readPair(const nlohmann::json& j, const char* what) {
    // Integers pass as well as fractions: [1, 2.5] reads as 1.0 and 2.5.
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) {
        throw JsonDecodeError(std::string("Expected a ") + what + " as an array of two numbers.");
    }
    return {j[0].get<double>(), j[1].get<double>()};
}
}  // namespace

void to_json(nlohmann::json& j, const Point& p) { j = nlohmann::json::array({p.x, p.y}); }
void from_json(const nlohmann::json& j, Point& p) { std::tie(p.x, p.y) = readPair(j, "point"); }
void to_json(nlohmann::json& j, const Size& s) { j = nlohmann::json::array({s.width, s.height}); }
void from_json(const nlohmann::json& j, Size& s) {
    std::tie(s.width, s.height) = readPair(j, "size");
}
void to_json(nlohmann::json& j, const Rect& r) { j = nlohmann::json::array({r.origin, r.size}); }
void from_json(const nlohmann::json& j, Rect& r) {
    if (!j.is_array() || j.size() != 2)
        throw JsonDecodeError("Expected a rect as [[x, y], [w, h]].");
    // A malformed size throws after `origin` has been assigned, so `r` is then only partly
    // updated.
    r.origin = j[0].get<Point>();
    r.size = j[1].get<Size>();
}

}  // namespace qm
