#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../sources/FakeScreenCaptureBackend.h"
#include "LayoutControllerFixture.h"
#include "app/SourceLibrary.h"
#include "base/ReferenceDate.h"
#include "base/SequencePool.h"
#include "base/WallClock.h"
#include "media/FireGraphicStore.h"
#include "platform/capture/FakeVideoCaptureBackend.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "scene/SourcesStore.h"
#include "sources/CaptureQuality.h"
#include "sources/OverlayStore.h"

namespace qm::test {

// The show's sources without the rest of the studio, over the layouts fixture's stores, settings,
// compositor and switchers (with a studio switcher beside them), fake cameras and screens and an
// in-memory keychain. `buildLibrary()` makes the library; `build()` still makes the layouts, which
// act on the same switchers. The log is shared; removed sources are recorded.
struct SourceLibraryFixture : LayoutControllerFixture {
    SourceLibraryFixture() {
        studio.setEngine(host);
        studio.attach();
    }

    SourceLibrary& buildLibrary() {
        SourceLibrary::Show show;
        show.log = [this](const std::string& line) { log.push_back(line); };
        show.captureQuality = [this](const std::string& id) {
            return captureQualityFor(studioSettings.captureQualities(), id);
        };
        show.editingSwitcher = [this]() -> SwitcherEngine& {
            return layouts ? layouts->editingSwitcher() : main;
        };
        show.otherLiveIDs = [] { return std::set<std::string>{}; };
        show.recordingsFolder = [this] { return data.path() / "Recordings"; };
        show.blackStillAdded = [](const std::string&) {};
        show.sourceRemoved = [this](const std::string& id) { removed.push_back(id); };
        library = std::make_unique<SourceLibrary>(
            SourceLibrary::Engines{*compositor, main, vertical, studio, cameras, screens,
                                   GpuContext::shared()},
            SourceLibrary::Stores{sourcesStore, overlayStore, layoutStore, transitionStore,
                                  fireStore, keychain},
            SourceLibrary::Clocks{clock, wall, queue, idleQueues}, std::move(show));
        return *library;
    }

    SwitcherEngine studio{SwitcherEngine::Role::studio, clock, queue};
    ManualWallClock wall{referenceDateNow()};
    FakeVideoCaptureBackend cameras;
    FakeScreenCaptureBackend screens;
    InMemoryKeychain keychain;
    SourcesStore sourcesStore{queue, clock};
    OverlayStore overlayStore;
    FireGraphicStore fireStore;
    std::vector<std::string> removed;
    SequencePool idleQueues{2};
    // Last: gone before the queues its work runs on.
    std::unique_ptr<SourceLibrary> library;
};

}  // namespace qm::test
