/*
 * Counts, for each thread, the heap allocations, frees and mutex locks it makes, by defining those
 * functions in the test binary itself. Each replacement raises a thread-local counter and passes
 * the call on, to the C library's allocator or to the next pthread function in link order. A test
 * takes a snapshot before and after the code it watches and subtracts the two. One operator new
 * raises news and, where the C allocator is counted, mallocs as well, because it is built on
 * malloc.
 */
#include "RealtimeProbe.h"

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>

// Replaces the allocation functions and pthread_mutex_lock of the whole test binary, so it is
// linked into a binary of its own.

namespace {
// One set for each thread, so counting needs no lock. The starting values are constants, so the
// first use from inside malloc runs no initialiser that could allocate.
thread_local qm::test::RealtimeCounts counts;
}  // namespace

namespace qm::test {
RealtimeCounts realtimeCounts() { return counts; }

// With the address sanitizer the malloc family below is not compiled, so mallocs and frees stay at
// 0. A test should ask here before it relies on them.
bool countsCAllocator() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}
}  // namespace qm::test

namespace {
void* allocate(std::size_t size) {
    ++counts.news;
    // malloc(0) may return null, which would look like a failure, while operator new must return a
    // real pointer. Hence at least one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    ++counts.news;
    // posix_memalign rejects alignments smaller than a pointer, so smaller ones are raised to
    // that.
    const auto align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    void* p = nullptr;
    if (posix_memalign(&p, align, size == 0 ? 1 : size) == 0) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // This form must not throw, so a failed allocation becomes a null pointer here.
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
// All forms of delete can use free, since both allocate functions hand out memory that free
// accepts.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
// The glibc allocator under its internal names. Calling it directly avoids a dlsym look-up, which
// might itself allocate and come back into malloc.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) {
    ++counts.mallocs;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    ++counts.mallocs;
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    ++counts.mallocs;
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    ++counts.mallocs;
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    ++counts.mallocs;
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    // The alignment has to be a power of two and at least the size of a pointer: 16 & 15 is 0 and
    // passes, 24 & 23 is 16 and is refused. A refused call is not counted.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    ++counts.mallocs;
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) {
    // Freeing null does nothing, so it is not counted.
    if (p != nullptr) ++counts.frees;
    __libc_free(p);
}
}
#endif

namespace {
using MutexCall = int (*)(pthread_mutex_t*);

// RTLD_NEXT skips this binary's own definition. A plain look-up could find the wrapper below and
// make it call itself.
MutexCall next(const char* name) { return reinterpret_cast<MutexCall>(dlsym(RTLD_NEXT, name)); }

// Looked up before main, while one thread runs.
MutexCall nextLock = next("pthread_mutex_lock");
MutexCall nextTryLock = next("pthread_mutex_trylock");
}  // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
    // A lock taken during static initialisation, before the look-ups above.
    if (nextLock == nullptr) nextLock = next("pthread_mutex_lock");
    if (nextTryLock == nullptr) nextTryLock = next("pthread_mutex_trylock");
    ++counts.locks;
    // Trying first shows whether the mutex was held. Any result but EBUSY is final, success
    // included; only EBUSY counts as a wait and goes on to the blocking call.
    const int tried = nextTryLock(mutex);
    if (tried != EBUSY) return tried;
    ++counts.lockWaits;
    return nextLock(mutex);
}
