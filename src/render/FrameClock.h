#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace qm {

class HostClock;

// Calls its callback once per display refresh with the host time in seconds, on a thread of its
// own, until stopped or destroyed. Calls never overlap.
class FrameClock {
  public:
    using Callback = std::function<void(double hostTime)>;
    virtual ~FrameClock() = default;
    // A second start while running does nothing.
    virtual void start(Callback callback) = 0;
    // Returns once no callback runs any more.
    virtual void stop() = 0;
};

// The frame clock of the running program: a thread ticking at `hertz` on the host clock. Each
// tick carries the host time of its refresh (when the thread woke late, the time it was due);
// refreshes that pass during a long tick are skipped, and the next tick comes on the cadence.
class ThreadFrameClock final : public FrameClock {
  public:
    ThreadFrameClock(const HostClock& clock, double hertz);
    ~ThreadFrameClock() override;

    // The refresh rate of the primary screen, 60 when there is none (or no GUI application).
    static double primaryScreenRate();

    double hertz() const { return hertz_; }
    void start(Callback callback) override;
    void stop() override;

  private:
    void run(Callback callback);

    const HostClock& clock_;
    const double hertz_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;  // guarded by lock_
    std::thread thread_;
};

// A frame clock that ticks only when a test says so, on the test's thread.
class ManualFrameClock final : public FrameClock {
  public:
    void start(Callback callback) override;
    void stop() override { callback_ = nullptr; }
    bool isRunning() const { return static_cast<bool>(callback_); }
    // Calls the callback with `hostTime` when started.
    void tick(double hostTime);

  private:
    Callback callback_;
};

}  // namespace qm
