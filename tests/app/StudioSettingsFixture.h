#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TempDir.h"
#include "app/StudioSettings.h"
#include "base/Settings.h"

namespace qm::test {

// The studio's settings on their own, over a preferences file in a temporary folder: the canvas
// sizes and replay configurations they apply are recorded; the show holds `sources`.
struct StudioSettingsFixture {
    struct Replay {
        bool enabled;
        double seconds;
        int width;
        int height;
        bool operator==(const Replay&) const = default;
    };

    StudioSettings& build() {
        studio = std::make_unique<StudioSettings>(StudioSettings::Ports{
            settings, [this]() -> const StudioSettings::SourceList& { return sources; },
            [this](int width, int height) { canvasSizes.emplace_back(width, height); },
            [this](bool enabled, double seconds, int width, int height) {
                replays.push_back({enabled, seconds, width, height});
            },
            [this] { return screenPermission; }, [](const std::string&) { return true; }});
        return *studio;
    }

    TempDir dir;
    Settings settings{dir / "preferences.json"};
    std::vector<std::shared_ptr<BaseSource>> sources;
    bool screenPermission = true;
    std::vector<std::pair<int, int>> canvasSizes;
    std::vector<Replay> replays;
    std::unique_ptr<StudioSettings> studio;
};

}  // namespace qm::test
