// Figures for the start-up and memory benchmark (scripts/bench): the wall clock and the CPU time
// the process has used (all its threads, user and system) at the first frame on screen, and the
// process's peak resident memory. Linux only; elsewhere the memory figure is 0.
#pragma once

#include <cstdint>

namespace brisamo::sdl {

std::int64_t wall_clock_ns();  // CLOCK_REALTIME, comparable with `date +%s%N` in a script
std::int64_t process_cpu_ns(); // user + system time of every thread of the process so far
long peak_rss_kib();           // VmHWM of /proc/self/status, 0 where unknown

}  // namespace brisamo::sdl
