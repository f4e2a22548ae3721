// The monkey: a seeded random user of the whole app on the headless backend. It touches anywhere
// on and off the room (several events a frame, down and up in one frame), taps random live
// pressable elements so it reaches every screen, drags on the seek bar, presses the back key,
// changes the display between frames and sends the ads facility well-formed and malformed
// replies. After every frame it checks the app's invariants and stops at the first violation,
// naming the seed and the frame so the run can be replayed.
//
// With the parental gate on it also checks, around every frame, that nothing leaves the app
// (an address opened, a text shared) but in the frame after the gate's right number was held
// long enough, and that behind a showing gate the room neither changes nor ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "backends/headless/headless.hpp"

namespace brisamo::monkey {

struct Options {
    std::uint64_t seed = 1;
    long frames = 10000;
    std::filesystem::path media_dir;
    bool restart_when_ended = true;  // a run that ends the app starts it again
    std::optional<bool> gate;        // the parental gate switched; nothing: the OS kind's setting
    // Every touch a tap (down and up within a frame or the next): a child who presses around
    // and never holds a finger down, and knows nothing of the gate. With the gate on, such a
    // run must never open an address or share a text.
    bool taps_only = false;
    // Fingerprints the run (Result::trace_digest and audio_digest), for comparing two runs of
    // one seed, on one machine or on two. Off by default: tracing costs time.
    bool digest = false;
};

struct Result {
    bool ok = true;
    std::string violation;  // "seed S frame F: what is wrong" when !ok
    long frames_run = 0;
    long restarts = 0;
    std::map<std::string, long> rooms_entered;
    std::map<std::string, long> kinds_pressed;
    long max_elements = 0;
    long gates_shown = 0;  // frames that began with the parental gate showing
    long ways_out = 0;     // addresses opened and texts shared
    // Bytes of heap in use a tenth into the run and at its end (0 where the allocator does not
    // tell, as under AddressSanitizer).
    std::size_t heap_after_warmup = 0, heap_at_end = 0;
    // With Options::digest: 64-bit FNV-1a of every trace line (each with its newline) and of the
    // bits of every mixed sample (little-endian), across restarts; 0 without.
    std::uint64_t trace_digest = 0, audio_digest = 0;
};

Result run(const Options& options);

// Every invariant of the app between two frames; returns what is wrong, or an empty string.
std::string check_invariants(headless::Runner& runner);

// A song looped for a long time on the virtual clock, driving the audio engine directly as the
// headless backend does (pump, then 800 frames mixed per 1/60 s). After every frame the voice's
// position must be exactly the frames mixed so far modulo the song's length, in samples.
struct LoopResult {
    bool ok = true;
    std::string violation;  // "frame F: what is wrong" when !ok
    long frames_run = 0;
    std::int64_t samples_mixed = 0;
    std::int64_t length_samples = 0;
    std::int64_t wraps = 0;
    std::uint64_t underruns = 0;
};

LoopResult run_looped_song(audio::Engine& engine, std::string_view song, long frames);

}  // namespace brisamo::monkey
