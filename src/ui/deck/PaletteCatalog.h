#pragma once

#include <optional>
#include <string>
#include <vector>

#include "control/deck/DeckAction.h"

namespace qm {

struct DeckReadView;

// One addable tile of the palette: its title (the only text the filter reads), icon and action.
struct PaletteRow {
    std::string title;
    std::string symbol;
    DeckAction action;
    // Drives the check mark; equal rows share it.
    std::string key() const { return title + symbol; }
};

// A mixer channel's six rows under its own collapsible group.
struct PaletteGroup {
    std::string id;
    std::string name;
    std::vector<PaletteRow> rows;
};

// A note of a section, shown whatever the filter.
struct PaletteText {
    std::string text;
    bool afterRows = false;
};

struct PaletteSection {
    std::string title;
    std::vector<PaletteRow> rows;
    std::vector<PaletteGroup> groups;
    std::optional<PaletteText> note;
};

// The ten sections, from the deck's scenes, destinations, outputs, channels, cues, transitions
// and sounds as they are now.
std::vector<PaletteSection> paletteSections(const DeckReadView& deck);

// Whether a row shows under the filter: the filter trimmed of blanks and tabs and lower-cased
// is empty or found in the lower-cased title.
bool paletteMatches(const std::string& filter, const std::string& title);

}  // namespace qm
