#include "render/FrameClock.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <chrono>

#include "base/HostClock.h"

namespace qm {

ThreadFrameClock::ThreadFrameClock(const HostClock& clock, double hertz)
    : clock_(clock), hertz_(hertz > 1 ? hertz : 60) {}

ThreadFrameClock::~ThreadFrameClock() { stop(); }

double ThreadFrameClock::primaryScreenRate() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 60;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double rate = screen ? screen->refreshRate() : 0;
    return rate > 1 ? rate : 60;
}

void ThreadFrameClock::start(Callback callback) {
    std::lock_guard guard(lock_);
    if (thread_.joinable()) return;
    stopping_ = false;
    thread_ = std::thread([this, callback = std::move(callback)] { run(callback); });
}

void ThreadFrameClock::stop() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void ThreadFrameClock::run(Callback callback) {
    using namespace std::chrono;
    const auto period = duration_cast<steady_clock::duration>(duration<double>(1.0 / hertz_));
    auto next = steady_clock::now() + period;
    std::unique_lock guard(lock_);
    while (!stopping_) {
        if (wake_.wait_until(guard, next, [this] { return stopping_; })) break;
        guard.unlock();
        // The refresh's own time, as a display reports it: a late wake-up must not make two
        // refreshes look closer together than they are.
        const double lateness = duration<double>(steady_clock::now() - next).count();
        callback(clock_.now() - std::max(0.0, lateness));
        guard.lock();
        next += period;
        // After a long tick, go on at the next refresh instead of catching up with a burst.
        const auto now = steady_clock::now();
        if (next <= now) next += period * ((now - next) / period + 1);
    }
}

void ManualFrameClock::start(Callback callback) {
    if (!callback_) callback_ = std::move(callback);
}

void ManualFrameClock::tick(double hostTime) {
    if (callback_) callback_(hostTime);
}

}  // namespace qm
