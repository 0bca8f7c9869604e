/*
 * Checks how modifier flags become a Carbon mask and how a key with its flags is spelled for
 * display. The sizes of the two key name tables are fixed as well, so adding or losing a name
 * shows up here.
 */
#include <gtest/gtest.h>

#include "control/hotkeys/HotkeyDisplay.h"
#include "control/hotkeys/HotkeyModifiers.h"

namespace qm {
namespace {

constexpr std::uint64_t kAll =
    kControlModifierFlag | kOptionModifierFlag | kShiftModifierFlag | kCommandModifierFlag;

TEST(HotkeyText, ModifierMasksAndDisplayStrings) {
    // Flags other than the four modifiers must not leak into the mask: these two alone give 0.
    const std::uint64_t capsLockAndFunction = (1ull << 16) | (1ull << 23);
    EXPECT_EQ(carbonModifiers(kControlModifierFlag | kOptionModifierFlag | kCommandModifierFlag),
              6400u);
    EXPECT_EQ(carbonModifiers(kShiftModifierFlag), 512u);
    EXPECT_EQ(carbonModifiers(0), 0u);
    EXPECT_EQ(carbonModifiers(capsLockAndFunction), 0u);
    EXPECT_EQ(carbonModifiers(kAll), 256u + 512u + 2048u + 4096u);

    struct Row {
        std::uint16_t keyCode;
        std::uint64_t flags;
        std::optional<std::string> characters;
        const char* shown;
    };
    // Modifiers come out in the order ⌃⌥⇧⌘ whatever the key. A key with a name shows it even when
    // characters are given, as Space does; otherwise the characters are put in upper case, ö
    // included. Key 200 has neither and shows a question mark.
    const Row rows[] = {
        {53, kAll, std::nullopt, "⌃⌥⇧⌘⎋"},
        {200, kControlModifierFlag | kCommandModifierFlag, std::nullopt, "⌃⌘?"},
        {0, 0, "a", "A"},
        {46, kControlModifierFlag | kOptionModifierFlag | kCommandModifierFlag, "m", "⌃⌥⌘M"},
        {49, kShiftModifierFlag | kCommandModifierFlag, " ", "⇧⌘Space"},
        {96, 0, std::nullopt, "F5"},
        {123, kOptionModifierFlag, std::nullopt, "⌥←"},
        {7, kShiftModifierFlag, "", "⇧"},
        {41, 0, "ö", "Ö"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shown);
        EXPECT_EQ(hotkeyDisplayString(row.keyCode, row.flags, row.characters), row.shown);
    }
    EXPECT_EQ(functionKeyNames().size(), 20u);
    EXPECT_EQ(hotkeyKeyNames().size(), 29u);
}

}  // namespace
}  // namespace qm
