#pragma once

#include <string>

namespace qm {

// The builders of the starter overlays: each returns a complete page with its parameter block,
// its `applyQuillmarrowConfig` and, where it has an animation to repeat, `quillmarrowReplay`.
// Arguments are inserted as they stand; callers pass the starters' own texts.
namespace OverlayTemplates {

std::string countdown(int minutes, const std::string& title);
std::string lowerThird(const std::string& name, const std::string& subtitle);
std::string cameraFrame(const std::string& color);
std::string endCard(const std::string& title, const std::string& subtitle);
std::string diceRoll(int count);
// `count` stars on a 1920 × 1080 stage as a CSS box-shadow list; the same count always gives
// the same list, and a shorter list is the start of a longer one.
std::string starField(int count);

}  // namespace OverlayTemplates

}  // namespace qm
