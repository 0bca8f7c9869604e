/*
 * Converts shape settings to JSON and back through `kShapeTypes`, the table that display names are
 * also made from.
 */
#include "sources/ShapeConfig.h"

#include <cctype>

namespace qm {

std::string shapeDisplayName(ShapeType type) {
    std::string name(enumToString(kShapeTypes, type));
    // The cast to unsigned char comes first because `toupper` is undefined for negative
    // characters.
    name.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(name.front())));
    return name;
}

void to_json(Json& j, const ShapeConfig& config) {
    j = Json{{"shape", enumToString(kShapeTypes, config.shape)}, {"fill", config.fill}};
}

void from_json(const Json& j, ShapeConfig& config) {
    requireObject(j, "ShapeConfig");
    config.shape = requiredEnum(j, "shape", kShapeTypes, "ShapeType");
    readRequired(j, "fill", config.fill);
}

}  // namespace qm
