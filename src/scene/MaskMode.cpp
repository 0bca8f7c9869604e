/*
 * Stores a mask mode as its number and reads it back.
 */
#include "scene/MaskMode.h"

#include "base/JsonCoding.h"
#include "scene/SceneJson.h"

namespace qm {

void to_json(Json& j, MaskMode mode) { j = static_cast<int>(mode); }

void from_json(const Json& j, MaskMode& mode) {
    const auto raw = integerFromJson(j, "maskMode");
    // Must grow with the enum; 3 throws here and leaves mode unchanged.
    if (raw < 0 || raw > 2) throw JsonDecodeError("Invalid mask mode " + std::to_string(raw) + ".");
    mode = static_cast<MaskMode>(raw);
}

}  // namespace qm
