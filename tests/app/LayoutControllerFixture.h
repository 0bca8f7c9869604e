/*
 * Wires a LayoutController to real stores, settings and two switchers, with time under the test's
 * control. The constructor attaches both switchers to one compositor host, and a test then adjusts
 * settings or stores and calls build() to create the controller. The controller holds on to the
 * other members, so member order matters: what is used is declared before what uses it and is
 * destroyed after it.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GuiApplication.h"
#include "LockedManualMainQueue.h"
#include "TempDir.h"
#include "app/LayoutController.h"
#include "app/LayoutStore.h"
#include "app/StudioSettings.h"
#include "base/HostClock.h"
#include "base/Settings.h"
#include "control/deck/DeckStore.h"
#include "platform/gpu/GpuContext.h"
#include "render/CompositorEngine.h"
#include "render/FrameClock.h"
#include "scene/BaseSource.h"
#include "switcher/CompositorEngineHost.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"

namespace qm::test {

// The layouts of a studio without the rest of it: the real stores and settings, the main and
// vertical switchers on one compositor, manual clocks and a private data folder. The show's stills
// are whatever a test puts in `blackStillID` and `stills`.
struct LayoutControllerFixture {
    LayoutControllerFixture() {
        ensureGuiApplication();
        // Each switcher gets its engine before it attaches, and both share the one host.
        for (SwitcherEngine* switcher : {&main, &vertical}) {
            switcher->setEngine(host);
            switcher->attach();
        }
    }

    // Call this before using `layouts`, which is null until then. A second call replaces the
    // controller, and references from the first one dangle.
    LayoutController& build() {
        layouts = std::make_unique<LayoutController>(
            LayoutController::Engines{layoutStore, transitionStore, deckStore, *compositor, main,
                                      vertical},
            studioSettings,
            LayoutController::Show{[this] { return blackStillID; },
                                   [this]() -> std::optional<std::string> {
                                       // The callbacks read the fixture's fields when they are
                                       // called, so a test may fill `stills` or `blackStillID`
                                       // after build().
                                       if (stills.empty()) return std::nullopt;
                                       return stills.front();
                                   },
                                   [](const std::string& id) { return "name of " + id; },
                                   [this](const std::string& line) { log.push_back(line); }},
            queue);
        return *layouts;
    }

    // First member, so the private data folder is in place before any store opens a file and
    // outlives them all.
    ScopedDataDir data;
    ManualHostClock clock{1000};
    LockedManualMainQueue queue{clock};
    Settings settings{data.path() / "preferences.json"};
    std::vector<std::shared_ptr<BaseSource>> sources;
    StudioSettings studioSettings{
        {settings, [this]() -> const StudioSettings::SourceList& { return sources; },
         [](int, int) {}, [](bool, double, int, int) {}, [] { return true; },
         [](const std::string&) { return true; }}};
    LayoutStore layoutStore{"layouts.json", queue, clock};
    TransitionStore transitionStore;
    DeckStore deckStore{settings};
    std::shared_ptr<CompositorEngine> compositor = std::make_shared<CompositorEngine>(
        GpuContext::shared(), clock, std::make_unique<ManualFrameClock>());
    std::shared_ptr<CompositorEngineHost> host =
        std::make_shared<CompositorEngineHost>(*compositor);
    SwitcherEngine main{SwitcherEngine::Role::main, clock, queue};
    SwitcherEngine vertical{SwitcherEngine::Role::vertical, clock, queue};
    std::optional<std::string> blackStillID;
    std::vector<std::string> stills;
    std::vector<std::string> log;
    // Last member, so the controller is destroyed before the stores and switchers it was built on.
    std::unique_ptr<LayoutController> layouts;
};

}  // namespace qm::test
