#include "ui/panels/MiniModeController.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWindow>

#include "base/MainQueue.h"
#include "ui/kit/TopLevelWindows.h"
#include "ui/kit/WindowFrameAutosave.h"
#include "ui/panels/FloatingPanel.h"
#include "ui/panels/MiniModeActions.h"
#include "ui/panels/MiniModeView.h"

namespace qm {

MiniModeController::MiniModeController(Settings& settings, MainQueue& mainQueue,
                                       const HostClock& clock)
    : settings_(settings), mainQueue_(mainQueue), clock_(clock) {}

MiniModeController::~MiniModeController() {
    frame_.reset();
    panel_.reset();
}

void MiniModeController::setActions(std::unique_ptr<MiniModeActions> actions) {
    actions_ = std::move(actions);
}

void MiniModeController::build() {
    panel_ = std::make_unique<FloatingPanel>("Quillmarrow");
    panel_->onClose = [this] { windowWillClose(); };
    auto* layout = new QVBoxLayout(panel_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new MiniModeView(*actions_, clock_);
    layout->addWidget(view_);
    panel_->setGeometry(120, 120, 320, 380);
    fit();
    frame_ =
        std::make_unique<WindowFrameAutosave>(*panel_, settings_, "QMMiniMode", panel_->size());
}

void MiniModeController::fit() {
    panel_->layout()->activate();
    panel_->resize(panel_->sizeHint().expandedTo({kMinimumWidth, kMinimumHeight}));
}

void MiniModeController::enter() {
    if (!actions_) return;
    if (!panel_) build();
    fit();
    hiddenWindows_.clear();
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || isPanelWindow(*window) ||
            !window->title().contains("Quillmarrow"))
            continue;
        hiddenWindows_.emplace_back(window);
    }
    for (const auto& window : hiddenWindows_) setWindowShown(window, false);
    panel_->show();
    panel_->restackOnTop();
    isActive_ = true;
}

void MiniModeController::exit() {
    isActive_ = false;
    if (panel_) panel_->hide();
    if (hiddenWindows_.empty()) {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (isPanelWindow(*window)) continue;
            bringForward(window);
            break;
        }
    }
    for (const auto& window : hiddenWindows_)
        if (window) bringForward(window);
    hiddenWindows_.clear();
}

// The close button only hides the panel; leaving mini mode waits for the close to finish.
void MiniModeController::windowWillClose() {
    mainQueue_.post([this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock() && isActive_) exit();
    });
}

}  // namespace qm
