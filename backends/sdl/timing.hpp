// Figures for the start-up and memory benchmark (scripts/bench): the wall clock and the CPU time
// the process has used (all its threads, user and system) at the first frame on screen, and the
// process's peak resident memory. Linux only; elsewhere the memory figure is 0.
#pragma once

#include <cstdint>
#include <string>

namespace brisamo::sdl {

std::int64_t wall_clock_ns();  // CLOCK_REALTIME, comparable with `date +%s%N` in a script
std::int64_t process_cpu_ns(); // user + system time of every thread of the process so far
long peak_rss_kib();           // VmHWM of /proc/self/status, 0 where unknown

// The audio engine's underruns (a voice's decoded audio ran out before the device asked for
// more: the main thread came too late) told as bursts: one line for each run of them, once a
// second has passed without another, with how many there were and over how long.
class UnderrunBursts {
public:
    static constexpr double quiet_seconds = 1;

    // Called once a main-loop turn with the engine's count so far and the time in seconds:
    // the line to log when a burst has just ended, else "".
    std::string update(std::uint64_t underruns, double now);

private:
    std::uint64_t seen_ = 0;        // the count at the last call
    std::uint64_t burst_from_ = 0;  // the count when the burst began
    double began_ = 0, last_ = 0;   // when it began and when its last underrun was seen
    bool in_burst_ = false;
};

}  // namespace brisamo::sdl
