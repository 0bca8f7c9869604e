#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qm {

// 0xRRGGBB from a hexadecimal code such as "#FF8000" or "ff8000" (the form deck tiles store).
// Nothing for anything that is not six characters after one optional "#" read as a base-16
// number; a leading "+" is accepted, and a leading "-" only before zeros.
std::optional<std::uint32_t> rgbFromHex(std::string_view text);

}  // namespace qm
