#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace qm {

// The program canvas size the operator chose.
enum class CanvasSize { hd1080, qhd1440, uhd4k };

inline constexpr std::array<CanvasSize, 3> kAllCanvasSizes = {
    CanvasSize::hd1080, CanvasSize::qhd1440, CanvasSize::uhd4k};

struct CanvasDimensions {
    int width;
    int height;
};

// "hd1080", "qhd1440", "uhd4k"; also the stored form.
std::string_view rawValue(CanvasSize size);
std::optional<CanvasSize> canvasSizeFromRawValue(std::string_view raw);
CanvasDimensions dimensions(CanvasSize size);

void to_json(nlohmann::json& j, CanvasSize size);
void from_json(const nlohmann::json& j, CanvasSize& size);

}  // namespace qm
