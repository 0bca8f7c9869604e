#pragma once

#include <cstddef>

namespace qm::test {

// What the calling thread has done so far, counted by this test binary's own operator new and,
// outside the sanitizers (which bring their own allocator), its C allocator, and by its wrapper
// around pthread_mutex_lock, which first tries the lock and counts a wait when it was taken.
struct RealtimeCounts {
    std::size_t news = 0;       // operator new, any form
    std::size_t mallocs = 0;    // malloc, calloc, realloc and the aligned forms
    std::size_t frees = 0;      // free of a pointer
    std::size_t locks = 0;      // mutex acquisitions
    std::size_t lockWaits = 0;  // acquisitions that found the mutex held
    bool operator==(const RealtimeCounts&) const = default;
    RealtimeCounts operator-(const RealtimeCounts& earlier) const {
        return {news - earlier.news, mallocs - earlier.mallocs, frees - earlier.frees,
                locks - earlier.locks, lockWaits - earlier.lockWaits};
    }
};

RealtimeCounts realtimeCounts();
// Whether the C allocator is counted in this build.
bool countsCAllocator();

}  // namespace qm::test
