#pragma once

#include <QObject>
#include <memory>

#include "app/ports/PresenterPanels.h"

namespace qm {

class FittedFloatingPanel;
class FloatingPanel;
class HostClock;
class MainQueue;
class PeriodicRefresher;
class PresenterBarActions;
class PresenterBarView;
class Settings;

// Builds the presenter bar's window on its first show and keeps it, with its frame saved under
// "QMPresenterBar". The bar stays above the presenter overlay: `restackAboveOverlay` runs after
// every show of either. Main thread only.
class PresenterBarController : public QObject, public PresenterBarPort {
    Q_OBJECT
  public:
    static constexpr double kRefreshInterval = 0.25;
    static constexpr int kMinimumWidth = 380;
    static constexpr int kMinimumHeight = 52;

    PresenterBarController(Settings& settings, MainQueue& mainQueue, const HostClock& clock);
    ~PresenterBarController() override;

    // What the bar's controls act on; set once the model exists, before the first show.
    void setActions(std::unique_ptr<PresenterBarActions> actions);

    void show() override;
    void hide() override;
    bool isVisible() const override { return isVisible_; }
    std::uint32_t windowID() const override;

    void restackAboveOverlay();
    FloatingPanel* panel() const;
    PresenterBarView* view() const { return view_; }

  private:
    void build();
    void windowWillClose();

    Settings& settings_;
    MainQueue& mainQueue_;
    const HostClock& clock_;
    std::unique_ptr<PresenterBarActions> actions_;
    std::unique_ptr<FittedFloatingPanel> window_;
    PresenterBarView* view_ = nullptr;
    PeriodicRefresher* refresher_ = nullptr;
    bool isVisible_ = false;
};

}  // namespace qm
