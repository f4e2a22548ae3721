/*
 * Reads the clocks and the peak memory afresh on each call.
 */
#include "backends/sdl/timing.hpp"

#include <time.h>

#include <chrono>
#include <fstream>
#include <string>

namespace brisamo::sdl {

std::int64_t wall_clock_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t process_cpu_ns() {
    timespec t{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0;
    // Widened to 64 bits before multiplying, so a narrower tv_sec cannot overflow.
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

long peak_rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // std::stol skips the blanks after the colon and stops at the unit.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

}  // namespace brisamo::sdl
