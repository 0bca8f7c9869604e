/*
 * Divides the processor's cores among the encoders now running, using a process-wide count that
 * leases raise and lower.
 */
#include "platform/codec/CodecThreadPolicy.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace qm {

namespace {
std::atomic<int> runningEncoders{0};
}  // namespace

int CodecThreadPolicy::compositorCores(int cores) { return std::max(1, cores / 3); }

int CodecThreadPolicy::threadsFor(int cores, int running) {
    // With 12 cores the compositor keeps 4, so 3 encoders get 8 / 3 = 2 threads each.
    const int left = std::max(1, cores - compositorCores(cores));
    return std::clamp(left / std::max(running, 1), 1, kMaxThreads);
}

int CodecThreadPolicy::cores() {
    // hardware_concurrency() may return 0 when the count is unknown.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

CodecThreadPolicy::Lease::Lease()
    : threads_(threadsFor(cores(), runningEncoders.fetch_add(1, std::memory_order_relaxed) + 1)) {}

CodecThreadPolicy::Lease::~Lease() { runningEncoders.fetch_sub(1, std::memory_order_relaxed); }

int CodecThreadPolicy::scalerThreads() {
    return threadsFor(cores(), runningEncoders.load(std::memory_order_relaxed));
}

}  // namespace qm
