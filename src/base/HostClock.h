#pragma once

#include <atomic>

namespace qm {

// Seconds of a monotonic host clock. Rendering, animation and transition times are read from it.
class HostClock {
  public:
    virtual ~HostClock() = default;
    virtual double now() const = 0;
};

class SteadyHostClock final : public HostClock {
  public:
    double now() const override;
};

// A clock that moves only when told to; tests use it so that nothing waits for real time.
class ManualHostClock final : public HostClock {
  public:
    explicit ManualHostClock(double start = 1000.0) : now_(start) {}
    double now() const override { return now_.load(std::memory_order_acquire); }
    void set(double seconds) { now_.store(seconds, std::memory_order_release); }
    void advance(double seconds) { set(now() + seconds); }

  private:
    std::atomic<double> now_;
};

}  // namespace qm
