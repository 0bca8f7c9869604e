#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "app/ports/PresenterPanels.h"
#include "base/Lifetime.h"

class QWidget;
class QWindow;

namespace qm {

class FittedFloatingPanel;
class FloatingPanel;
class HostClock;
class MainQueue;
class MiniModeActions;
class MiniModeView;
class Settings;

// Mini mode: swaps the studio's windows for one small floating panel and gives them back. The
// panel is built on the first entry and kept, its frame saved under "QMMiniMode". Main thread
// only.
class MiniModeController : public QObject, public MiniModePort {
    Q_OBJECT
  public:
    static constexpr int kMinimumWidth = 336;
    static constexpr int kMinimumHeight = 420;

    MiniModeController(Settings& settings, MainQueue& mainQueue, const HostClock& clock);
    ~MiniModeController() override;

    // What the panel shows and calls; set once the model exists, before the first entry.
    void setActions(std::unique_ptr<MiniModeActions> actions);
    // The deck's own grid of the active show for the panel, in place of the panel's plain one.
    void setDeckView(std::function<QWidget*()> makeDeckView) {
        makeDeckView_ = std::move(makeDeckView);
    }

    void enter() override;
    void exit() override;
    bool isActive() const override { return isActive_; }

    FloatingPanel* panel() const;
    MiniModeView* view() const { return view_; }

  private:
    void build();
    void windowWillClose();

    Settings& settings_;
    MainQueue& mainQueue_;
    const HostClock& clock_;
    std::unique_ptr<MiniModeActions> actions_;
    std::function<QWidget*()> makeDeckView_;
    std::unique_ptr<FittedFloatingPanel> window_;
    MiniModeView* view_ = nullptr;
    std::vector<QPointer<QWindow>> hiddenWindows_;
    bool isActive_ = false;
    Lifetime lifetime_;
};

}  // namespace qm
