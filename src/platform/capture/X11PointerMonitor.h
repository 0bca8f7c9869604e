#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/MainQueueTimer.h"
#include "platform/capture/PointerMonitor.h"

namespace qm {

class X11Connection;

// The pointer read from the X server `frameRate` times a second on the main queue; `moved` runs
// when it moved. Displays are the RandR monitors, numbered as display captures number them.
// Without a display the pointer is never anywhere.
class X11PointerMonitor final : public PointerMonitor {
  public:
    X11PointerMonitor(const std::string& displayName, MainQueue& mainQueue, const HostClock& clock,
                      double frameRate = 30);
    ~X11PointerMonitor() override;

    void start(std::function<void()> moved) override;
    std::optional<Point> pointerPosition() const override;
    std::optional<Rect> displayFrame(std::uint32_t displayID) const override;

  private:
    void poll();

    std::unique_ptr<X11Connection> x_;
    MainQueueTimer timer_;
    double interval_;
    std::function<void()> moved_;
    std::optional<Point> last_;
};

}  // namespace qm
