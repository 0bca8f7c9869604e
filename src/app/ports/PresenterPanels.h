#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace qm {

class PresenterEngine;

// The presenter's transparent overlay on the presented display, supplied by the shell so that
// the model stays free of widgets. Main thread only.
class PresenterOverlayPort {
  public:
    virtual ~PresenterOverlayPort() = default;
    // Covers the display with the capture layer's `displayID`, bound weakly to `engine`; an
    // unknown display hides the overlay. Does not change whether it is interactive.
    virtual void show(std::uint32_t displayID, const std::shared_ptr<PresenterEngine>& engine) = 0;
    virtual void hide() = 0;
    // Interactive takes the pointer and the keys; otherwise every click passes through.
    virtual void setInteractive(bool interactive) = 0;
    // The overlay's X window, 0 until it has been shown once.
    virtual std::uint32_t windowID() const = 0;

    // Escape or a right click: the overlay hands the pointer back.
    std::function<void()> onExitInteractive;
    // A show found no compositing manager (the overlay would darken the screen): reported once.
    std::function<void()> onCompositingMissing;
};

// The presenter bar, built on its first show and kept. Main thread only.
class PresenterBarPort {
  public:
    virtual ~PresenterBarPort() = default;
    // Shows the bar in front without taking the keyboard; `isVisible` becomes true.
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
    // The bar's top-level X window, 0 before its first show.
    virtual std::uint32_t windowID() const = 0;

    // The operator closed the bar; `isVisible` is already false.
    std::function<void()> onClosed;
};

// The floating mini-mode panel that stands in for the main windows. Main thread only.
class MiniModePort {
  public:
    virtual ~MiniModePort() = default;
    virtual void enter() = 0;
    virtual void exit() = 0;
    virtual bool isActive() const = 0;
};

}  // namespace qm
