#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../sources/FakeScreenCaptureBackend.h"
#include "GuiApplication.h"
#include "LockedManualMainQueue.h"
#include "TempDir.h"
#include "app/LayoutStore.h"
#include "app/SourceLibrary.h"
#include "base/ReferenceDate.h"
#include "base/SequencePool.h"
#include "base/WallClock.h"
#include "media/FireGraphicStore.h"
#include "platform/capture/FakeVideoCaptureBackend.h"
#include "platform/gpu/GpuContext.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "render/CompositorEngine.h"
#include "render/FrameClock.h"
#include "scene/SourcesStore.h"
#include "sources/OverlayStore.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"

namespace qm::test {

// The source library over its own engines and stores on manual clocks, in a private data folder,
// without the rest of the studio: what a view of the show's sources needs.
class SourceLibraryFixture {
  public:
    SourceLibraryFixture() { ensureGuiApplication(); }
    ~SourceLibraryFixture() { library.reset(); }

    SourceLibrary& build() {
        SourceLibrary::Show show;
        show.log = [this](const std::string& line) { log.push_back(line); };
        show.captureQuality = [](const std::string&) { return CaptureQuality::auto_; };
        show.editingSwitcher = [this]() -> SwitcherEngine& { return main; };
        show.otherLiveIDs = [] { return std::set<std::string>{}; };
        show.recordingsFolder = [this] { return data.path() / "Recordings"; };
        show.blackStillAdded = [](const std::string&) {};
        show.sourceRemoved = [](const std::string&) {};
        library = std::make_unique<SourceLibrary>(
            SourceLibrary::Engines{*compositor, main, vertical, studio, cameras, screens,
                                   GpuContext::shared()},
            SourceLibrary::Stores{sources, overlays, layouts, transitions, cues, keychain},
            SourceLibrary::Clocks{clock, wall, queue, idleQueues}, std::move(show));
        return *library;
    }

    ScopedDataDir data;
    ManualHostClock clock{1000};
    LockedManualMainQueue queue{clock};
    ManualWallClock wall{referenceDateNow()};
    FakeVideoCaptureBackend cameras;
    FakeScreenCaptureBackend screens;
    InMemoryKeychain keychain;
    std::shared_ptr<CompositorEngine> compositor = std::make_shared<CompositorEngine>(
        GpuContext::shared(), clock, std::make_unique<ManualFrameClock>());
    SwitcherEngine main{SwitcherEngine::Role::main, clock, queue};
    SwitcherEngine vertical{SwitcherEngine::Role::vertical, clock, queue};
    SwitcherEngine studio{SwitcherEngine::Role::studio, clock, queue};
    SourcesStore sources{queue, clock};
    OverlayStore overlays;
    LayoutStore layouts{"layouts.json", queue, clock};
    TransitionStore transitions;
    FireGraphicStore cues;
    SequencePool idleQueues{1};
    std::vector<std::string> log;
    std::unique_ptr<SourceLibrary> library;
};

}  // namespace qm::test
