/*
 * Stores a layer group as a JSON object and reads it back, rejecting input without an id or name.
 */
#include "scene/LayerGroup.h"

#include "base/JsonCoding.h"

namespace qm {

void to_json(Json& j, const LayerGroup& group) { j = Json{{"id", group.id}, {"name", group.name}}; }

void from_json(const Json& j, LayerGroup& group) {
    requireObject(j, "LayerGroup");
    readRequired(j, "id", group.id);
    readRequired(j, "name", group.name);
}

}  // namespace qm
