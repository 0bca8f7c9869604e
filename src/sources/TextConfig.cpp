/*
 * Converts a TextConfig to and from JSON. Both directions use the same keys and the same alignment
 * table, so what to_json writes is what from_json expects; a new field has to be added to both.
 */
#include "sources/TextConfig.h"

#include "scene/SceneJson.h"

namespace qm {

// The alignment is stored by its name in kTextAligns, such as "right", so reordering the enum does
// not change saved scenes.
void to_json(Json& j, const TextConfig& c) {
    j = Json{{"text", c.text},
             {"fontName", c.fontName},
             {"fontSize", c.fontSize},
             {"bold", c.bold},
             {"italic", c.italic},
             {"color", c.color},
             {"alignment", enumToString(kTextAligns, c.alignment)},
             {"backgroundEnabled", c.backgroundEnabled},
             {"background", c.background},
             {"cornerRadius", c.cornerRadius},
             {"padding", c.padding}};
}

// Checks that the value is an object before looking up any key in it.
void from_json(const Json& j, TextConfig& c) {
    requireObject(j, "TextConfig");
    readRequired(j, "text", c.text);
    readRequired(j, "fontName", c.fontName);
    readRequiredDouble(j, "fontSize", c.fontSize);
    readRequired(j, "bold", c.bold);
    readRequired(j, "italic", c.italic);
    readRequired(j, "color", c.color);
    c.alignment = requiredEnum(j, "alignment", kTextAligns, "TextConfig.Align");
    readRequired(j, "backgroundEnabled", c.backgroundEnabled);
    readRequired(j, "background", c.background);
    readRequiredDouble(j, "cornerRadius", c.cornerRadius);
    readRequiredDouble(j, "padding", c.padding);
}

}  // namespace qm
