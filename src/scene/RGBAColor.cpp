/*
 * Checks a colour for finite components and converts it to and from JSON.
 */
#include "scene/RGBAColor.h"

#include "base/JsonCoding.h"
#include "scene/FiniteValues.h"
#include "scene/SceneJson.h"

namespace qm {

bool isFinite(const RGBAColor& c) {
    return isFinite(c.r) && isFinite(c.g) && isFinite(c.b) && isFinite(c.a);
}

void to_json(Json& j, const RGBAColor& c) {
    j = Json{
        {"r", floatJson(c.r)}, {"g", floatJson(c.g)}, {"b", floatJson(c.b)}, {"a", floatJson(c.a)}};
}

void from_json(const Json& j, RGBAColor& c) {
    // Components are replaced in turn, so a failure at "a" leaves r, g and b already changed.
    // Values outside 0 to 1 are not clamped here.
    requireObject(j, "RGBAColor");
    readRequiredFloat(j, "r", c.r);
    readRequiredFloat(j, "g", c.g);
    readRequiredFloat(j, "b", c.b);
    readRequiredFloat(j, "a", c.a);
}

}  // namespace qm
