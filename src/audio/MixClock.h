#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace qm {

// Paces the program mix while no output device pulls it, so the recorder, stream and replay keep
// receiving program audio when the device is missing or unplugged.
class MixClock {
  public:
    using Tick = std::function<void(std::uint32_t frames)>;
    virtual ~MixClock() = default;
    virtual void start(Tick tick) = 0;
    // After it returns no tick is running or will run.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

// Ticks 1024 frames every 1024/48000 s of the steady clock on its own thread.
class SteadyMixClock final : public MixClock {
  public:
    ~SteadyMixClock() override { stop(); }
    void start(Tick tick) override;
    void stop() override;
    bool isRunning() const override { return thread_.joinable(); }

  private:
    std::thread thread_;
    std::atomic<bool> running_{false};
};

// Ticks only when the test says so.
class ManualMixClock final : public MixClock {
  public:
    void start(Tick tick) override { tick_ = std::move(tick); }
    void stop() override { tick_ = nullptr; }
    bool isRunning() const override { return static_cast<bool>(tick_); }
    void tick(std::uint32_t frames = 1024) {
        if (tick_) tick_(frames);
    }

  private:
    Tick tick_;
};

}  // namespace qm
