/*
 * Decides what the soundboard lists, apart from any widget. The library is filtered and sorted
 * into sections first; the empty line is then worked out from those sections, so both agree on
 * what is visible.
 */
#include "ui/panels/SoundboardRules.h"

#include <algorithm>

#include "outputs/TwitchAccount.h"

namespace qm {

std::vector<SoundboardSection> soundboardSections(const std::vector<SFXItem>& sounds,
                                                  const QString& search) {
    // An empty query lets every sound through. Otherwise both sides are lowercased, so " Air"
    // finds "Fairground".
    const QString query = trimSpacesAndTabs(search).toLower();
    std::vector<SoundboardSection> sections{
        {SFXCategory::voice, QStringLiteral("Voices"), {}},
        {SFXCategory::music, QStringLiteral("Music"), {}},
        {SFXCategory::effect, QStringLiteral("Sound effects"), {}}};
    for (const auto& sound : sounds) {
        if (!query.isEmpty() && !QString::fromStdString(sound.name).toLower().contains(query))
            continue;
        for (auto& section : sections)
            if (section.category == sound.category) section.sounds.push_back(sound);
    }
    // Empty voice and music sections go only after all sounds are placed. The effects section
    // stays even when empty, so the result is never an empty list.
    std::erase_if(sections, [](const SoundboardSection& section) {
        return section.category != SFXCategory::effect && section.sounds.empty();
    });
    return sections;
}

std::string_view padSymbol(const SFXItem& sound) {
    switch (sound.category) {
        case SFXCategory::voice:
            return "person.wave.2.fill";
        case SFXCategory::music:
            return "music.note";
        case SFXCategory::effect:
            break;
    }
    // Only effects get here, and imported ones are told apart from built-in ones by the badge.
    return sound.builtin ? "waveform" : "waveform.badge.mic";
}

std::optional<QString> soundboardEmptyLine(const std::vector<SoundboardSection>& sections,
                                           const QString& search) {
    // Checks the sounds rather than the number of sections, because the effects section is present
    // even with nothing in it.
    const bool anyVisible = std::any_of(sections.begin(), sections.end(), [](const auto& section) {
        return !section.sounds.empty();
    });
    if (anyVisible) return std::nullopt;
    if (!search.isEmpty())
        return QStringLiteral("No sounds match “") + search + QStringLiteral("”.");
    return QStringLiteral("Loading starter sounds…");
}

}  // namespace qm
