#pragma once

#include <QString>
#include <optional>
#include <string_view>
#include <vector>

#include "media/SFXItem.h"

namespace qm {

// One section of the soundboard: its title and the visible sounds of its category, in
// library order.
struct SoundboardSection {
    SFXCategory category;
    QString title;
    std::vector<SFXItem> sounds;
};

// "Voices" and "Music" when they hold a visible sound, then "Sound effects" always. A sound is
// visible when its name contains the search, trimmed of spaces and tabs, without case.
std::vector<SoundboardSection> soundboardSections(const std::vector<SFXItem>& sounds,
                                                  const QString& search);

// The symbol drawn on a sound's pad.
std::string_view padSymbol(const SFXItem& sound);

// The line shown when no sound is visible, quoting the search as typed; nothing otherwise.
std::optional<QString> soundboardEmptyLine(const std::vector<SoundboardSection>& sections,
                                           const QString& search);

}  // namespace qm
