/*
 * Reads the system clock, the process's CPU time and its peak memory, and turns two running
 * counters sampled by the caller into stall and burst decisions. Both watchers keep the last count
 * seen and compare the next one with it, so they need regular calls to notice that a counter has
 * stopped moving.
 */
#include "backends/sdl/timing.hpp"

#include <time.h>

#include <chrono>
#include <cstdio>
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
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

int DeviceWatch::unheard_frames(bool open, std::uint64_t callbacks) {
    if (!open || callbacks != seen_) {  // none open (the loop's own silent clock), or it plays
        seen_ = callbacks;
        quiet_ = 0;
        stalled_ = false;
        return 0;
    }
    ++quiet_;
    if (stalled_) return 1;
    if (quiet_ < stall_frames) return 0;
    stalled_ = true;
    // With a limit of 15, the fifteenth quiet call returns 14 at once and each later one returns
    // 1.
    return quiet_ - 1;  // the device's last buffer covered about one frame after it
}

std::string UnderrunBursts::update(std::uint64_t underruns, double now) {
    if (underruns > seen_) {
        if (!in_burst_) {
            in_burst_ = true;
            // Taken before seen_ moves on, so the first jump counts too: 3 to 5, then 6, reports
            // 3.
            burst_from_ = seen_;
            began_ = now;
        }
        last_ = now;
        seen_ = underruns;
        return {};
    }
    if (!in_burst_ || now - last_ < quiet_seconds) return {};
    in_burst_ = false;
    char line[160];
    std::snprintf(line, sizeof line,
                  "audio: ran short %llu times over %.2f s (the main thread came late)",
                  static_cast<unsigned long long>(seen_ - burst_from_), last_ - began_);
    return line;
}

long peak_rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

}  // namespace brisamo::sdl
