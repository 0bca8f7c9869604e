#pragma once

#include <string>

#include "base/JsonCoding.h"
#include "sources/ShapeFill.h"

namespace qm {

enum class ShapeType { rectangle, square, circle, hexagon, octagon, star, heart };

inline constexpr EnumTable<ShapeType, 7> kShapeTypes = {{
    {ShapeType::rectangle, "rectangle"},
    {ShapeType::square, "square"},
    {ShapeType::circle, "circle"},
    {ShapeType::hexagon, "hexagon"},
    {ShapeType::octagon, "octagon"},
    {ShapeType::star, "star"},
    {ShapeType::heart, "heart"},
}};

// The display name of a new shape source: the type's raw value capitalised ("Heart").
std::string shapeDisplayName(ShapeType type);

// What a shape source draws. JSON: {"shape", "fill"}, both required.
struct ShapeConfig {
    ShapeType shape = ShapeType::rectangle;
    ShapeFill fill;
    bool operator==(const ShapeConfig&) const = default;
};

void to_json(Json& j, const ShapeConfig& config);
void from_json(const Json& j, ShapeConfig& config);

}  // namespace qm
