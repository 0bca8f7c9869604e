#include "audio/MixClock.h"

#include <chrono>

namespace qm {

void SteadyMixClock::start(Tick tick) {
    stop();
    running_.store(true);
    thread_ = std::thread([this, tick = std::move(tick)] {
        using namespace std::chrono;
        constexpr std::uint32_t frames = 1024;
        const auto period =
            duration_cast<steady_clock::duration>(duration<double>(frames / 48000.0));
        auto next = steady_clock::now();
        while (running_.load()) {
            tick(frames);
            next += period;
            // After a stall, catch up at once rather than bursting to make up lost time.
            if (steady_clock::now() - next > 4 * period) next = steady_clock::now();
            std::this_thread::sleep_until(next);
        }
    });
}

void SteadyMixClock::stop() {
    running_.store(false);
    if (thread_.joinable()) thread_.join();
}

}  // namespace qm
