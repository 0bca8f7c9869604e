#pragma once

#include <chrono>
#include <cstdio>

namespace qm::bench {

// Milliseconds per call of `work`, over `iterations` calls after one warm-up call.
template <class Work>
double millisecondsPer(int iterations, Work&& work) {
    work();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i) work();
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    return elapsed.count() / iterations;
}

// One line: the measured figure, its anchor and their ratio (shared machines drift; ratios less).
inline void report(const char* what, double ms, const char* anchor, double anchorMs) {
    std::printf("%-34s %8.3f ms   %-34s %8.3f ms   ratio %.2f\n", what, ms, anchor, anchorMs,
                ms / anchorMs);
}

}  // namespace qm::bench
