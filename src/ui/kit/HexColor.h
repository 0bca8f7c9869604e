#pragma once

#include <QColor>
#include <optional>
#include <string_view>

namespace qm {

// A colour from a hexadecimal code such as "#FF8000" or "ff8000" (the form deck tiles store):
// sRGB, fully opaque. Nothing for anything that is not six characters after one optional "#"
// read as a base-16 number; a leading "+" is accepted, and a leading "-" only before zeros.
std::optional<QColor> colorFromHex(std::string_view text);

}  // namespace qm
