/*
 * Converts the four corner points to and from JSON and tests them for finite coordinates.
 */
#include "scene/CornerPin.h"

#include "base/JsonCoding.h"
#include "scene/FiniteValues.h"

namespace qm {

// The templates in FiniteValues.h find this overload through the argument's namespace, so it has
// to stay in `qm`.
bool isFinite(const CornerPin& c) {
    return isFinite(c.topLeft) && isFinite(c.topRight) && isFinite(c.bottomLeft) &&
           isFinite(c.bottomRight);
}

void to_json(Json& j, const CornerPin& c) {
    j = Json{{"topLeft", c.topLeft},
             {"topRight", c.topRight},
             {"bottomLeft", c.bottomLeft},
             {"bottomRight", c.bottomRight}};
}

void from_json(const Json& j, CornerPin& c) {
    requireObject(j, "CornerPin");
    readRequired(j, "topLeft", c.topLeft);
    readRequired(j, "topRight", c.topRight);
    readRequired(j, "bottomLeft", c.bottomLeft);
    readRequired(j, "bottomRight", c.bottomRight);
}

}  // namespace qm
