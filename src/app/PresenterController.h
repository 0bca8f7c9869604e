#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Lifetime.h"
#include "control/presenter/PresenterEngine.h"

namespace qm {

class AnnotationSource;
class BaseSource;
class CompositorEngine;
class HostClock;
class MainQueue;
class MiniModePort;
class PointerMonitor;
class PresenterBarPort;
class PresenterOverlayPort;
class Settings;
class SwitcherEngine;

// Presenter mode: the target picked from Program, the tools, the zoom, the bar and overlay
// windows kept out of display captures, pointer follow and the ink fade, and mini mode.
//
// Main thread only. The windows' and the pointer's callbacks do nothing once it is gone.
class PresenterController : public QObject {
    Q_OBJECT
  public:
    // The windows the shell supplies; any may be absent.
    struct Windows {
        std::shared_ptr<PresenterBarPort> bar;
        std::shared_ptr<PresenterOverlayPort> overlay;
        std::shared_ptr<MiniModePort> miniMode;
        std::shared_ptr<PointerMonitor> pointer;
    };
    using SourceList = std::vector<std::shared_ptr<BaseSource>>;
    // What presenter mode reads of the show.
    struct Show {
        CompositorEngine& engine;
        const SwitcherEngine& program;
        std::function<const SourceList&()> sources;
        std::function<std::shared_ptr<BaseSource>(const std::string& id)> sourceWithID;
        std::function<void(const std::string&)> log;
    };
    // The stored ink-fade minutes, kept with the other preferences; storing them announces it.
    struct InkFade {
        std::function<int()> minutes;
        std::function<void(int)> setMinutes;
    };

    PresenterController(Windows windows, Show show, InkFade inkFade, Settings& settings,
                        const HostClock& clock, MainQueue& mainQueue);
    ~PresenterController() override;
    PresenterController(const PresenterController&) = delete;
    PresenterController& operator=(const PresenterController&) = delete;

    PresenterEngine& presenter() { return *presenter_; }
    const PresenterEngine& presenter() const { return *presenter_; }
    AnnotationSource& presenterInk() { return *presenterInk_; }
    const AnnotationSource& presenterInk() const { return *presenterInk_; }

    // Hands the presenter to the compositor, the ink to the presenter and the compositor, and
    // wires the pointer and the windows' callbacks; once, in the model's construction.
    void wire();

    void togglePresenterBar();
    void endPresenterTool();
    void refreshPresenterTarget();
    void setPresenterMode(PresenterEngine::Mode mode);
    void togglePresenterZoom();
    void resetPresenterZoom();
    void updateCaptureExclusions();
    void presenterFollowPointer();
    // Applies the minutes to the ink and stores them.
    void setPresenterInkFadeMinutes(int minutes);
    void toggleMiniMode();
    bool miniMode() const;

  private:
    void wirePresenterTick();
    void shareInkStore();
    void applyInkFade();
    void enterInkSource();
    void startInkTimer();
    void installPresenterMouseMonitors();
    void wirePresenterPanels();
    void showPresenterTools();
    void hidePresenterTools();
    void showOverlay(std::uint32_t displayID);
    void setOverlayInteractive(bool interactive);

    Windows windows_;
    Show show_;
    InkFade inkFade_;
    Settings& settings_;
    MainQueue& mainQueue_;
    std::shared_ptr<PresenterEngine> presenter_;
    std::shared_ptr<AnnotationSource> presenterInk_;
    bool pointerMonitorStarted_ = false;
    Lifetime lifetime_;
};

}  // namespace qm
