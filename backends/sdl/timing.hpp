// Figures for the start-up and memory benchmark (scripts/bench): the wall clock and the CPU time
// the process has used (all its threads, user and system) at the first frame on screen, and the
// process's peak resident memory. Linux only; elsewhere the memory figure is 0.
#pragma once

#include <cstdint>
#include <string>

namespace brisamo::sdl {

std::int64_t wall_clock_ns();   // CLOCK_REALTIME, comparable with `date +%s%N` in a script
std::int64_t process_cpu_ns();  // user + system time of every thread of the process so far
long peak_rss_kib();            // VmHWM of /proc/self/status, 0 where unknown

// Whether an open audio device plays: one that has asked for no buffer for stall_frames app
// frames (a device asks every 21 ms) is taken as stalled, and the frame loop moves the audio on
// unheard meanwhile, as it does while no device is open, so the song keeps its place: first
// the frames the device missed before the stall was seen, then one each frame until it asks
// again, and it goes on from where the clock is.
class DeviceWatch {
  public:
    static constexpr int stall_frames = 15;  // 250 ms

    // Called once a frame with whether a device is open and playing (not paused by the app)
    // and its buffer count so far
    // (audio_callbacks()): how many frames of audio to move on unheard beside the device.
    int unheard_frames(bool open, std::uint64_t callbacks);

  private:
    std::uint64_t seen_ = 0;
    int quiet_ = 0;  // frames since the count last moved
    bool stalled_ = false;
};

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
