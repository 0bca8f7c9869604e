#pragma once

#include <atomic>

namespace qm {

// Wall-clock seconds since 2001-01-01T00:00:00Z, the reference of stored dates. Injected where a
// time is compared with the stamps that sources put on their frames.
class WallClock {
  public:
    virtual ~WallClock() = default;
    virtual double now() const = 0;
};

class SystemWallClock final : public WallClock {
  public:
    double now() const override;
};

// Moves only when told to. Tests seed it at the real time, since sources stamp real time.
class ManualWallClock final : public WallClock {
  public:
    explicit ManualWallClock(double start) : now_(start) {}
    double now() const override { return now_.load(std::memory_order_acquire); }
    void set(double seconds) { now_.store(seconds, std::memory_order_release); }
    void advance(double seconds) { set(now() + seconds); }

  private:
    std::atomic<double> now_;
};

}  // namespace qm
