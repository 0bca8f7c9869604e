#pragma once

#include <string>

#include "base/JsonCoding.h"
#include "scene/RGBAColor.h"

namespace qm {

// The settings of a 3D text source. JSON: the fourteen field names as keys, every one required;
// the enumerations as their case-sensitive raw values.
struct Text3DConfig {
    enum class Style { shiny, metal, matte };
    enum class SpinAxis { none, y, x, z };
    enum class Preset { none, flyThrough, popSpin };

    std::string text = "3D TEXT";
    std::string fontName = "Helvetica Neue";
    bool bold = true;
    double depth = 0.25;    // extrusion, as a fraction of the font size; negative counts as 0
    double chamfer = 0.02;  // bevel radius, as a fraction of the font size; negative counts as 0
    RGBAColor color{1.0f, 0.85f, 0.2f, 1.0f};
    Style style = Style::shiny;
    SpinAxis spinAxis = SpinAxis::y;
    double spinSeconds = 6.0;  // per full turn; the spin runs only above 0.1
    double tiltX = -8.0;       // degrees
    double tiltY = 20.0;       // degrees
    Preset preset = Preset::none;
    double animSeconds = 2.5;
    bool loops = true;

    bool operator==(const Text3DConfig&) const = default;
};

inline constexpr EnumTable<Text3DConfig::Style, 3> kText3DStyles = {{
    {Text3DConfig::Style::shiny, "shiny"},
    {Text3DConfig::Style::metal, "metal"},
    {Text3DConfig::Style::matte, "matte"},
}};
inline constexpr EnumTable<Text3DConfig::SpinAxis, 4> kText3DSpinAxes = {{
    {Text3DConfig::SpinAxis::none, "none"},
    {Text3DConfig::SpinAxis::y, "y"},
    {Text3DConfig::SpinAxis::x, "x"},
    {Text3DConfig::SpinAxis::z, "z"},
}};
inline constexpr EnumTable<Text3DConfig::Preset, 3> kText3DPresets = {{
    {Text3DConfig::Preset::none, "none"},
    {Text3DConfig::Preset::flyThrough, "flyThrough"},
    {Text3DConfig::Preset::popSpin, "popSpin"},
}};

void to_json(Json& j, const Text3DConfig& config);
void from_json(const Json& j, Text3DConfig& config);

}  // namespace qm
