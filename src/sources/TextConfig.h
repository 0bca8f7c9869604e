#pragma once

#include <string>

#include "base/JsonCoding.h"
#include "scene/RGBAColor.h"
#include "sources/ShapeFill.h"

namespace qm {

// The settings of a text source. JSON: the eleven field names as keys, every one required.
struct TextConfig {
    enum class Align { left, center, right };

    std::string text = "Text";
    std::string fontName = "Helvetica Neue";
    double fontSize = 160.0;  // points; one point is one pixel
    bool bold = false;
    bool italic = false;
    RGBAColor color{1, 1, 1, 1};
    Align alignment = Align::center;
    bool backgroundEnabled = false;
    ShapeFill background;
    double cornerRadius = 0.35;  // fraction of half the frame's shorter side
    double padding = 0.3;        // fraction of fontSize

    bool operator==(const TextConfig&) const = default;
};

inline constexpr EnumTable<TextConfig::Align, 3> kTextAligns = {{
    {TextConfig::Align::left, "left"},
    {TextConfig::Align::center, "center"},
    {TextConfig::Align::right, "right"},
}};

void to_json(Json& j, const TextConfig& config);
void from_json(const Json& j, TextConfig& config);

}  // namespace qm
