#pragma once

#include <QUrl>
#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace qm {

class Settings;

// Runs a folder chooser modally, starting at the given folder; the chosen folder, or none.
using FolderPanel =
    std::function<std::optional<std::filesystem::path>(const std::filesystem::path& start)>;

// What the settings window needs beyond the studio, filled by the shell (fakes in tests).
struct SettingsContext {
    Settings& settings;
    FolderPanel chooseFolder;
    // Shows, raises and activates the main window.
    std::function<void()> bringMainWindowForward;
    // Imports a scene collection; the "Import" section is left out when empty.
    std::function<void()> importScenes;
    // The AI tab's panel; a placeholder while empty.
    std::function<QWidget*()> aiSetupPanel;
    std::function<bool(const QUrl&)> openBrowser;
};

}  // namespace qm
