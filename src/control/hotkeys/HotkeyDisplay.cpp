/*
 * Builds the readable text of a key combination: modifier symbols first, then a name looked up by
 * key code, with the typed characters as the fallback. Both name tables are built once, on first
 * use, and handed out by reference, so the references stay valid while the program runs.
 */
#include "control/hotkeys/HotkeyDisplay.h"

#include <QString>

#include "control/hotkeys/HotkeyModifiers.h"

namespace qm {

const std::map<std::uint32_t, std::string>& functionKeyNames() {
    static const std::map<std::uint32_t, std::string> names = {
        {122, "F1"},  {120, "F2"},  {99, "F3"},   {118, "F4"},  {96, "F5"},
        {97, "F6"},   {98, "F7"},   {100, "F8"},  {101, "F9"},  {109, "F10"},
        {103, "F11"}, {111, "F12"}, {105, "F13"}, {107, "F14"}, {113, "F15"},
        {106, "F16"}, {64, "F17"},  {79, "F18"},  {80, "F19"},  {90, "F20"},
    };
    return names;
}

const std::map<std::uint32_t, std::string>& hotkeyKeyNames() {
    static const std::map<std::uint32_t, std::string> names = [] {
        // Starts from a copy, so the function key table itself stays limited to F1-F20.
        auto all = functionKeyNames();
        all.insert({
            {49, "Space"},
            {36, "\u21A9"},
            {53, "\u238B"},
            {51, "\u232B"},
            {48, "\u21E5"},
            {123, "\u2190"},
            {124, "\u2192"},
            {126, "\u2191"},
            {125, "\u2193"},
        });
        return all;
    }();
    return names;
}

std::string hotkeyDisplayString(std::uint16_t keyCode, std::uint64_t modifierFlags,
                                const std::optional<std::string>& characters) {
    std::string text;
    if (modifierFlags & kControlModifierFlag) text += "\u2303";
    if (modifierFlags & kOptionModifierFlag) text += "\u2325";
    if (modifierFlags & kShiftModifierFlag) text += "\u21E7";
    if (modifierFlags & kCommandModifierFlag) text += "\u2318";
    const auto& names = hotkeyKeyNames();
    // The table goes before the characters because keys such as Space or the arrows have no
    // readable character. Code 49 with the Command flag gives "⌘Space".
    if (auto name = names.find(keyCode); name != names.end()) return text + name->second;
    if (!characters) return text + "?";
    // QString upper-cases by Unicode rules, so "é" becomes "É", which a bytewise conversion of
    // UTF-8 would miss.
    return text + QString::fromStdString(*characters).toUpper().toStdString();
}

}  // namespace qm
