#pragma once

#include <functional>

namespace qm {

// Tells when the machine wakes from sleep, on the main thread.
class SleepWakeMonitor {
  public:
    virtual ~SleepWakeMonitor() = default;
    virtual void setWakeHandler(std::function<void()> handler) = 0;
};

}  // namespace qm
