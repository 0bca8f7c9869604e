/*
 * Converts the four radii to and from JSON, passing each through the float helpers in both
 * directions, and tests them for finiteness.
 */
#include "scene/CornerRadii.h"

#include "base/JsonCoding.h"
#include "scene/FiniteValues.h"
#include "scene/SceneJson.h"

namespace qm {

// Each float widens to double for the test, which keeps infinity and NaN as they are.
bool isFinite(const CornerRadii& c) {
    return isFinite(c.topLeft) && isFinite(c.topRight) && isFinite(c.bottomLeft) &&
           isFinite(c.bottomRight);
}

void to_json(Json& j, const CornerRadii& c) {
    j = Json{{"topLeft", floatJson(c.topLeft)},
             {"topRight", floatJson(c.topRight)},
             {"bottomLeft", floatJson(c.bottomLeft)},
             {"bottomRight", floatJson(c.bottomRight)}};
}

void from_json(const Json& j, CornerRadii& c) {
    requireObject(j, "CornerRadii");
    readRequiredFloat(j, "topLeft", c.topLeft);
    readRequiredFloat(j, "topRight", c.topRight);
    readRequiredFloat(j, "bottomLeft", c.bottomLeft);
    readRequiredFloat(j, "bottomRight", c.bottomRight);
}

}  // namespace qm
