/*
 * Converts the 3D text settings to and from a JSON object, writing enumerations as the names in
 * the header's tables. Both directions must list the same keys: since each one is required on
 * reading, a field added only to the reader would make freshly written settings unreadable.
 */
#include "sources/Text3DConfig.h"

#include "scene/SceneJson.h"

namespace qm {

void to_json(Json& j, const Text3DConfig& c) {
    j = Json{{"text", c.text},
             {"fontName", c.fontName},
             {"bold", c.bold},
             {"depth", c.depth},
             {"chamfer", c.chamfer},
             {"color", c.color},
             {"style", enumToString(kText3DStyles, c.style)},
             {"spinAxis", enumToString(kText3DSpinAxes, c.spinAxis)},
             {"spinSeconds", c.spinSeconds},
             {"tiltX", c.tiltX},
             {"tiltY", c.tiltY},
             {"preset", enumToString(kText3DPresets, c.preset)},
             {"animSeconds", c.animSeconds},
             {"loops", c.loops}};
}

// Does no range checks itself. A negative depth or chamfer, for instance, is raised to 0 only when
// the mesh is built.
void from_json(const Json& j, Text3DConfig& c) {
    requireObject(j, "Text3DConfig");
    readRequired(j, "text", c.text);
    readRequired(j, "fontName", c.fontName);
    readRequired(j, "bold", c.bold);
    readRequiredDouble(j, "depth", c.depth);
    readRequiredDouble(j, "chamfer", c.chamfer);
    readRequired(j, "color", c.color);
    c.style = requiredEnum(j, "style", kText3DStyles, "Text3DConfig.Style");
    c.spinAxis = requiredEnum(j, "spinAxis", kText3DSpinAxes, "Text3DConfig.SpinAxis");
    readRequiredDouble(j, "spinSeconds", c.spinSeconds);
    readRequiredDouble(j, "tiltX", c.tiltX);
    readRequiredDouble(j, "tiltY", c.tiltY);
    c.preset = requiredEnum(j, "preset", kText3DPresets, "Text3DConfig.Preset");
    readRequiredDouble(j, "animSeconds", c.animSeconds);
    readRequired(j, "loops", c.loops);
}

}  // namespace qm
