/*
 * Writes a binding as a JSON object and reads it back, and hashes it over the three fields that
 * equality compares, so equal bindings hash alike.
 */
#include "control/deck/HotkeyBinding.h"

namespace qm {

void to_json(Json& j, const HotkeyBinding& binding) {
    j = Json{{"keyCode", binding.keyCode},
             {"carbonModifiers", binding.carbonModifiers},
             {"display", binding.display}};
}

void from_json(const Json& j, HotkeyBinding& binding) {
    requireObject(j, "HotkeyBinding");
    HotkeyBinding decoded;
    decoded.keyCode = requiredInteger<std::uint32_t>(j, "keyCode");
    decoded.carbonModifiers = requiredInteger<std::uint32_t>(j, "carbonModifiers");
    readRequired(j, "display", decoded.display);
    // Assigned last, so a read that throws leaves the caller's binding unchanged.
    binding = std::move(decoded);
}

}  // namespace qm

std::size_t std::hash<qm::HotkeyBinding>::operator()(
    const qm::HotkeyBinding& binding) const noexcept {
    // The key code sits above the 32 modifier bits, so the two cannot overlap.
    std::size_t seed = (std::size_t(binding.keyCode) << 32) ^ binding.carbonModifiers;
    return seed ^ (std::hash<std::string>{}(binding.display) + 0x9e3779b97f4a7c15ull + (seed << 6));
}
