// The monkey: a seeded random user of the whole app on the headless backend. It touches anywhere
// on and off the room (several events a frame, down and up in one frame), taps random live
// pressable elements so it reaches every screen, drags on the seek bar, presses the back key,
// changes the display between frames and sends the ads facility well-formed and malformed
// replies. After every frame it checks the app's invariants, those of one frame and those that
// compare a frame with the one before (Checker), and stops at the first violation, naming the
// seed and the frame so the run can be replayed. With a trace sink it also reports what it saw,
// so two runs (two builds, two processors) can be compared line by line.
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
#include <vector>

#include "backends/headless/headless.hpp"
#include "outreach/gate.hpp"

namespace brisamo::monkey {

struct Options {
    std::uint64_t seed = 1;
    long frames = 10000;
    std::filesystem::path media_dir;
    bool restart_when_ended = true;  // a run that ends the app starts it again
    std::optional<bool> gate;        // the parental gate switched; nothing: the OS kind's setting
    OsKind os = OsKind::android;     // the device's OS kind (addresses, the gate's setting)
    // Every touch a tap (down and up within a frame or the next): a child who presses around
    // and never holds a finger down, and knows nothing of the gate. With the gate on, such a
    // run must never open an address or share a text.
    bool taps_only = false;
    // A child who presses and holds (taps_only aside): presses on any element, on the
    // parental gate's controls, anywhere; holds of 0.1 to 5 s, slides, the same place pressed
    // again. With the gate on, such a run must not open an address or share a text either.
    bool holds = false;
    // Fingerprints the run (Result::trace_digest and audio_digest), for comparing two runs of
    // one seed, on one machine or on two. Off by default: tracing costs time.
    bool digest = false;
    // When set, receives every trace line of the app, as the simulator prints them (each start
    // of the app counts its frames from 0 again), and after every 60th frame of the run one
    // line {"run_frame":N,"digest":"..."}: a hash of what the app drew after each of those 60
    // frames (every coordinate to its last bit) and of every voice's state. No mixed audio:
    // unlike the trace, it differs in its last bits between processors (docs/porting.md).
    headless::TraceSink trace;
};

struct Result {
    bool ok = true;
    std::string violation;  // "seed S frame F: what is wrong" when !ok
    long frames_run = 0;
    long restarts = 0;
    std::map<std::string, long> rooms_entered;
    std::map<std::string, long> screens_shown;  // app::screen_name: how often each came to show
    std::map<std::string, long> kinds_pressed;
    long max_elements = 0;
    long gates_shown = 0;         // frames that began with the parental gate showing
    long ways_out = 0;            // addresses opened and texts shared
    long gates_passed = 0;        // of those, through a passed gate
    long gate_wrong_answers = 0;  // sums of the gate answered wrong (a wait began)
    // Bytes of heap in use a tenth into the run and at its end: glibc's count, or under a
    // sanitizer (whose allocator glibc's count does not see) the sanitizer's own.
    std::size_t heap_after_warmup = 0, heap_at_end = 0;
    // With Options::digest: 64-bit FNV-1a of every trace line (each with its newline) and of the
    // bits of every mixed sample (little-endian), across restarts; 0 without.
    std::uint64_t trace_digest = 0, audio_digest = 0;
};

Result run(const Options& options);

// The parental gate's odds against a child: `tries` sums, each on a new start of the app on
// iOS (so that no wait after a wrong answer stands in the way), the gate opened by the share
// button, then presses on its keys at random (the answer's controls; never the close button,
// which would end the try without a guess), each held 0.1 to 5 s, until the gate passes or
// turns to its wait. Options::seed and media_dir are used.
struct GateTries {
    long tries = 0;
    long passed = 0;
    long presses = 0;
    long frames = 0;
    std::string violation;  // the app could not be made
};
GateTries try_gates(const Options& options, long tries);

// Every invariant of the app that one look at it between two frames can check; returns what is
// wrong, or an empty string.
std::string check_invariants(headless::Runner& runner);

// Bytes of heap in use now (see Result).
std::size_t heap_in_use();

// The invariants that need the frame before as well:
//   - a prayer page that opened in this frame plays its own narration, from the start;
//   - a song player that plays with loop on has a voice, and the voice is of its own song, the
//     song of the page it stands on;
//   - a press on a store button opens that button's configured address for the OS kind and a
//     press on the share button shares the app's text, in that frame; with the parental gate
//     on, the press shows the gate holding that way out instead, and only the way out of the
//     gate showing as a frame begins may leave in it; nothing else opens an address or shares.
// check() runs check_invariants first. Call begin() when the app has been made or started
// anew (or its services' records cleared), then check() after every frame with input; after
// frames without input it may be called once at their end.
class Checker {
  public:
    void begin(headless::Runner& runner);
    std::string check(headless::Runner& runner);

  private:
    void look(headless::Runner& runner);  // notes the buttons and records as the next frame begins

    // What a kind is to the checks; roles_ holds one for each kind of the scene, by its index.
    struct Role {
        enum What { other, prayer_page, song_page, player, outreach } what = other;
        std::size_t row = 0;  // outreach: the row of the outreach table (monkey.cpp)
    };
    Role role(const Scene& scene, const Element& e) const;
    std::vector<Role> roles_;

    struct Button {
        std::uint64_t id;
        media::Box area;
        std::size_t outreach;  // row of the outreach table (monkey.cpp)
    };
    std::vector<std::uint64_t> pages_;   // the prayer pages' art elements seen so far
    std::vector<Button> buttons_;        // the outreach buttons as the frame began
    std::size_t urls_ = 0, shares_ = 0;  // opened addresses and shared texts already checked
    std::optional<outreach::WayOut> gate_way_out_;  // what the gate showing then holds
};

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
