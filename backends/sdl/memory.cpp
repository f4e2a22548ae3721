/*
 * Sets glibc's malloc limits, trims its heap on request, and derives the worker count from the
 * number of cores.
 */
#include "backends/sdl/memory.hpp"

#include <algorithm>
#include <thread>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace brisamo::sdl {

void tune_allocator() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_ARENA_MAX, 2);
#endif
}

void return_free_memory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

int worker_threads() {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may return 0 when the count is unknown; the resulting -1 is clamped to
    // 1.
    return std::clamp(cores - 1, 1, 4);
}

}  // namespace brisamo::sdl
