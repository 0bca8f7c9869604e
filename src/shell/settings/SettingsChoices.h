#pragma once

#include <QString>
#include <filesystem>
#include <span>

namespace qm {

// One entry of a settings picker: its label and the value it stands for.
struct SettingsChoice {
    const char* label;
    double value;
};

std::span<const SettingsChoice> canvasSizeChoices();    // values: CanvasSize cases
std::span<const SettingsChoice> replayLengthChoices();  // seconds
std::span<const SettingsChoice> inkFadeChoices();       // minutes

// The entry showing `value`, or -1: a stored value no entry offers shows no selection.
int choiceIndex(std::span<const SettingsChoice> choices, double value);

// `folder` with the home folder written "~", as the operator reads it.
QString homeRelativePath(const std::filesystem::path& folder);

}  // namespace qm
