/*
 * Checks how the soundboard groups, filters and labels sounds, using in-memory items and no
 * widgets. soundboardSections turns a library and a search into ordered sections, and
 * soundboardEmptyLine takes those sections with the same search to decide whether a message is
 * needed.
 */
#include <gtest/gtest.h>

#include "ui/panels/SoundboardRules.h"

namespace qm {
namespace {

// Each call gets a fresh id, and all items share one file name, since the checks look only at
// name, category and the builtin flag.
SFXItem sound(const char* name, SFXCategory category, bool builtin = false) {
    return {Uuid::generate(), name, "x.wav", builtin, category};
}

// "Section: name, name" for each section, in order.
std::vector<std::string> shown(const std::vector<SoundboardSection>& sections) {
    // Names are joined by a blank alone, so "Voices: Welcome Back Goodbye" holds two sounds. A
    // section without sounds yields just its title and colon.
    std::vector<std::string> out;
    for (const auto& section : sections) {
        std::string line = section.title.toStdString() + ":";
        for (const auto& s : section.sounds) line += " " + s.name;
        out.push_back(line);
    }
    return out;
}

TEST(SoundboardRules, SectionsFilterAndTheirOrder) {
    const std::vector<SFXItem> library = {
        sound("Ding", SFXCategory::effect, true),  sound("Applause", SFXCategory::effect, true),
        sound("Welcome Back", SFXCategory::voice), sound("Intro Theme", SFXCategory::music),
        sound("Zap", SFXCategory::effect),         sound("Goodbye", SFXCategory::voice)};
    struct Case {
        const char* search;
        std::vector<std::string> sections;
    };
    // Voices come first, then music, then effects, whatever the library's order. Voices and music
    // vanish when nothing in them matches, but the effects section stays even when empty: "back"
    // gives one voice and a bare "Sound effects:". The search is trimmed and ignores case.
    const Case cases[] = {
        {"",
         {"Voices: Welcome Back Goodbye", "Music: Intro Theme",
          "Sound effects: Ding Applause Zap"}},
        {" \t ",
         {"Voices: Welcome Back Goodbye", "Music: Intro Theme",
          "Sound effects: Ding Applause Zap"}},
        {"PLAU", {"Sound effects: Applause"}},
        {"plau", {"Sound effects: Applause"}},
        {" theme ", {"Music: Intro Theme", "Sound effects:"}},
        {"back", {"Voices: Welcome Back", "Sound effects:"}},
        {"nothing", {"Sound effects:"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(shown(soundboardSections(library, QString::fromUtf8(c.search))), c.sections);
    }
}

TEST(SoundboardRules, PadSymbolsAndTheEmptyLine) {
    // For effects the builtin flag decides: a sound that is not built in gets the microphone
    // badge. Voices and music have symbols of their own.
    EXPECT_EQ(padSymbol(sound("Ding", SFXCategory::effect, true)), "waveform");
    EXPECT_EQ(padSymbol(sound("Zap", SFXCategory::effect)), "waveform.badge.mic");
    EXPECT_EQ(padSymbol(sound("Hi", SFXCategory::voice)), "person.wave.2.fill");
    EXPECT_EQ(padSymbol(sound("Bed", SFXCategory::music, true)), "music.note");

    const std::vector<SFXItem> library = {sound("Zap", SFXCategory::effect)};
    // One match is enough for no message at all.
    EXPECT_EQ(soundboardEmptyLine(soundboardSections(library, "za"), "za"), std::nullopt);
    // The blanks around the search are ignored for matching but kept in the quoted text.
    EXPECT_EQ(soundboardEmptyLine(soundboardSections(library, " x  "), " x  "),
              "No sounds match “ x  ”.");
    // An empty library: only the effects' title, and the line that starters are coming.
    const auto empty = soundboardSections({}, "");
    EXPECT_EQ(shown(empty), std::vector<std::string>{"Sound effects:"});
    // With a blank search an empty result means there are no sounds yet, so the text differs from
    // the no-match one.
    EXPECT_EQ(soundboardEmptyLine(empty, ""), "Loading starter sounds…");
}

}  // namespace
}  // namespace qm
