/*
 * Holds the fixed tables behind the settings pickers, finds a stored value's place in them, and
 * shortens folder paths for display. The tables are constexpr and live as long as the program, so
 * the spans handed out stay valid.
 */
#include "shell/settings/SettingsChoices.h"

#include <QDir>
#include <array>

#include "sources/CanvasSize.h"

namespace qm {

namespace {

constexpr std::array kCanvasSizes{
    SettingsChoice{"1080p (1920×1080)", double(CanvasSize::hd1080)},
    SettingsChoice{"1440p (2560×1440)", double(CanvasSize::qhd1440)},
    SettingsChoice{"4K (3840×2160)", double(CanvasSize::uhd4k)},
};
constexpr std::array kReplayLengths{
    SettingsChoice{"30 seconds", 30},
    SettingsChoice{"60 seconds", 60},
    SettingsChoice{"2 minutes", 120},
    SettingsChoice{"5 minutes", 300},
};
constexpr std::array kInkFades{
    SettingsChoice{"Never (until cleared)", 0},
    SettingsChoice{"1 minute", 1},
    SettingsChoice{"2 minutes", 2},
    SettingsChoice{"5 minutes", 5},
};

}  // namespace

std::span<const SettingsChoice> canvasSizeChoices() { return kCanvasSizes; }
std::span<const SettingsChoice> replayLengthChoices() { return kReplayLengths; }
std::span<const SettingsChoice> inkFadeChoices() { return kInkFades; }

int choiceIndex(std::span<const SettingsChoice> choices, double value) {
    // The comparison is exact, which suits the whole numbers in these tables: 120 in the replay
    // lengths gives 2, and 45 gives -1.
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].value == value) return int(i);
    return -1;
}

QString homeRelativePath(const std::filesystem::path& folder) {
    const QString path = QString::fromStdString(folder.string());
    const QString home = QDir::homePath();
    if (path == home) return QStringLiteral("~");
    // The slash keeps a sibling folder from matching: with home "/home/op", "/home/op/clips"
    // becomes "~/clips" but "/home/op2" stays whole.
    if (path.startsWith(home + '/')) return '~' + path.mid(home.size());
    return path;
}

}  // namespace qm
