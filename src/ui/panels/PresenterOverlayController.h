#pragma once

#include <QObject>
#include <memory>

#include "app/ports/DisplayFrames.h"
#include "app/ports/PresenterPanels.h"

namespace qm {

class HostClock;
class MainQueue;
class OverlayPanel;
class MainQueueTimer;

// Owns the one overlay panel, made on the first show and moved to whichever display it is shown
// on; `displays` says where each display lies. Main thread only.
class PresenterOverlayController : public QObject, public PresenterOverlayPort {
    Q_OBJECT
  public:
    static constexpr double kRedrawInterval = 1.0 / 30;

    PresenterOverlayController(DisplayFrameLookup displays, MainQueue& mainQueue,
                               const HostClock& clock);
    ~PresenterOverlayController() override;

    void show(std::uint32_t displayID, const std::shared_ptr<PresenterEngine>& engine) override;
    void hide() override;
    void setInteractive(bool interactive) override;
    std::uint32_t windowID() const override;

    OverlayPanel* panel() const { return panel_.get(); }
    bool isRedrawing() const { return redraw_ != nullptr; }

  signals:
    // The panel was mapped or raised: windows that must stay above it restack now.
    void cameToFront();

  private:
    bool windowsAreComposited() const;

    DisplayFrameLookup displays_;
    MainQueue& mainQueue_;
    const HostClock& clock_;
    std::unique_ptr<OverlayPanel> panel_;
    std::unique_ptr<MainQueueTimer> redraw_;
    bool compositingReported_ = false;
};

}  // namespace qm
