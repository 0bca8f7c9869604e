#pragma once

#include <memory>

#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "control/presenter/InkStore.h"
#include "control/presenter/PresenterEngine.h"

namespace qm::test {

// A real presenter engine with its ink store on a manual clock and queue.
struct PresenterFixture {
    PresenterFixture() { engine->setInkStore(ink); }

    // Brings the engine's current zoom onto its target, as the compositor's ticks would.
    void settleZoom() {
        double t = 100;
        for (int i = 0; i < 200; ++i) engine->tick(t += 0.2);
    }

    ManualHostClock clock{1000};
    ManualMainQueue queue{clock};
    std::shared_ptr<InkStore> ink = std::make_shared<InkStore>();
    std::shared_ptr<PresenterEngine> engine = std::make_shared<PresenterEngine>();
};

}  // namespace qm::test
