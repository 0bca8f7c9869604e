#pragma once

#include <array>
#include <string>

namespace qm {

// The ready-made overlays the sidebar offers, in menu order.
enum class OverlayStarter {
    startingSoon,
    brb,
    camFrame,
    ticker,
    endCard,
    countdown,
    lowerThird,
    spinWheel,
    diceRoll,
};

struct OverlayStarterInfo {
    OverlayStarter starter;
    const char* title;       // the menu's text, also the starter's raw value
    const char* storedName;  // the name the overlay is stored under
};

const std::array<OverlayStarterInfo, 9>& overlayStarters();
const OverlayStarterInfo& overlayStarterInfo(OverlayStarter starter);

// The starter's complete page with its parameter block and its `applyQuillmarrowConfig`.
std::string overlayStarterPage(OverlayStarter starter);

}  // namespace qm
