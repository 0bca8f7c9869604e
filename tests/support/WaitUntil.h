#pragma once

#include <chrono>
#include <thread>

namespace qm::test {

// Waits, at most `limit` of real time, for work on another thread to make `done` true. For
// results of worker threads only: timers and retries are driven by the manual clock and queue.
template <class Predicate>
bool waitUntil(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace qm::test
