#pragma once

#include <memory>

namespace qm {

class AppModel;
class HostClock;
class MainQueue;
struct AppEnvironment;
class MiniModeController;
class PresenterBarController;
class PresenterOverlayController;

// The presenter's overlay and bar and the mini panel: made before the model, which holds them
// as its ports, and given the model's operations once it exists.
class ControlSurfaceWindows {
  public:
    // Fills the ports the environment leaves empty (tests supply their own).
    explicit ControlSurfaceWindows(AppEnvironment& environment);
    ~ControlSurfaceWindows();

    void attach(AppModel& model);

  private:
    std::shared_ptr<PresenterOverlayController> overlay_;
    std::shared_ptr<PresenterBarController> bar_;
    std::shared_ptr<MiniModeController> miniMode_;
    MainQueue& mainQueue_;
    const HostClock& clock_;
};

}  // namespace qm
