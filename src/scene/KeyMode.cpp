/*
 * Stores a key mode as its integer and checks the range before casting back, so 3 throws and
 * leaves `mode` unchanged.
 */
#include "scene/KeyMode.h"

#include "base/JsonCoding.h"
#include "scene/SceneJson.h"

namespace qm {

void to_json(Json& j, KeyMode mode) { j = static_cast<int>(mode); }

void from_json(const Json& j, KeyMode& mode) {
    const auto raw = integerFromJson(j, "keyMode");
    if (raw < 0 || raw > 2) throw JsonDecodeError("Invalid key mode " + std::to_string(raw) + ".");
    mode = static_cast<KeyMode>(raw);
}

}  // namespace qm
