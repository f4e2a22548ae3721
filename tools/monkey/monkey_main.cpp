// brisamo-monkey: runs the monkey (tools/monkey/monkey.hpp) and prints what it did; with
// --trace-out, also writes the app's trace and a digest of every second to a file; with
// --loop-hours, loops one song that long in virtual time instead; with --gate-tries, measures how
// often a child pressing at random passes the parental gate.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/monkey/monkey.hpp"

// --loop-hours: one song looped for that many hours of virtual time (run_looped_song).
static int loop_song(const std::filesystem::path& media_dir, const std::string& song,
                     double hours) {
    // The engine runs here without the app. load_manifest answers with an error text, empty when
    // the media loaded, so a bad media directory ends with status 1, as a violation does.
    brisamo::audio::Engine engine;
    if (std::string error = engine.load_manifest(media_dir); !error.empty()) {
        std::cerr << "brisamo-monkey: " << error << "\n";
        return 1;
    }
    // Rounded, not cut off: a product of fractional hours may land a hair below a whole number and
    // would lose a frame. At 60 frames a second, 0.5 hours gives 0.5 * 3600 * 60 = 108000 frames.
    const long frames = std::lround(hours * 3600 * brisamo::headless::Runner::frames_per_second);
    // The wall clock serves just the printed duration; the loop itself runs on virtual time, so a
    // slow machine gives the same result.
    const auto begun = std::chrono::steady_clock::now();
    brisamo::monkey::LoopResult r = brisamo::monkey::run_looped_song(engine, song, frames);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begun;
    // Printed before r.ok is looked at, so a run that failed still shows how far it came.
    std::cout << song << " looped: " << r.frames_run << " frames, " << r.samples_mixed
              << " samples mixed, length " << r.length_samples << " samples, " << r.wraps
              << " wraps, " << r.underruns << " underruns, " << took.count() << " s of wall time\n";
    if (!r.ok) {
        std::cout << "VIOLATION " << r.violation << "\n";
        return 1;
    }
    std::cout << "the position never left [0, length) nor drifted from the mixed frames\n";
    return 0;
}

// Returns 0 when the chosen mode found nothing wrong, 1 for a violation or media that do not load,
// and 2 for an unknown option, a missing value, a wrong --os or --gate choice, or a trace file
// that cannot be written.
int main(int argc, char** argv) {
    brisamo::monkey::Options options;
    double loop_hours = 0;
    std::string song = "lagu1";
    std::string trace_path;
    long gate_tries = 0;
    options.media_dir = BRISAMO_MEDIA_DIR;
    // The same test as i < argc with one added to both sides: argv[0] is skipped and the last
    // argument is still read.
    for (int i = 1; i + 1 < argc + 1; ++i) {
        std::string arg = argv[i];
        // Takes the next argument and moves i onto it, so the loop's own ++i then steps past it.
        // The word is taken as it stands, even if it looks like an option: `--song --gate` names a
        // song "--gate". It exits by itself because a lambda cannot return from main.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "brisamo-monkey: " << arg << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--seed")
            options.seed = std::stoull(value());
        else if (arg == "--frames")
            options.frames = std::stol(value());
        else if (arg == "--media")
            options.media_dir = value();
        else if (arg == "--loop-hours")
            loop_hours = std::stod(value());
        else if (arg == "--song")
            song = value();
        else if (arg == "--trace-out")
            trace_path = value();
        else if (arg == "--taps-only")
            options.taps_only = true;
        else if (arg == "--holds")
            options.holds = true;
        else if (arg == "--os") {
            std::string v = value();
            if (v != "android" && v != "ios" && v != "other") {
                std::cerr << "brisamo-monkey: --os takes android, ios or other, not " << v << "\n";
                return 2;
            }
            // v is one of the three names by now, so the last branch can mean nothing but android.
            options.os = v == "ios"     ? brisamo::OsKind::ios
                         : v == "other" ? brisamo::OsKind::other
                                        : brisamo::OsKind::android;
        } else if (arg == "--gate-tries")
            gate_tries = std::stol(value());
        else if (arg == "--gate") {
            std::string v = value();
            if (v != "on" && v != "off") {
                std::cerr << "brisamo-monkey: --gate takes on or off, not " << v << "\n";
                return 2;
            }
            // Giving --gate at all fills the optional, for "off" too; without the option it stays
            // empty and the OS kind's setting decides.
            options.gate = v == "on";
        } else {
            std::cerr << "usage: brisamo-monkey [--seed N] [--frames N] [--media DIR] [--os KIND] "
                         "[--gate on|off]\n"
                         "                      [--taps-only | --holds] [--trace-out FILE]\n"
                         "       brisamo-monkey --gate-tries N [--seed N] [--media DIR]\n"
                         "       brisamo-monkey --loop-hours H [--song NAME] [--media DIR]\n";
            return 2;
        }
    }
    // The special modes come first and in this order: --loop-hours wins over --gate-tries. Zero or
    // a negative number leaves a mode off. Both return before the trace file is opened, so
    // --trace-out creates no file with them.
    if (loop_hours > 0) return loop_song(options.media_dir, song, loop_hours);
    if (gate_tries > 0) {
        brisamo::monkey::GateTries t = brisamo::monkey::try_gates(options, gate_tries);
        if (!t.violation.empty()) {
            std::cout << "VIOLATION " << t.violation << "\n";
            return 1;
        }
        std::cout << "parental gate: " << t.tries
                  << " sums tried by a child pressing its keys at random (" << t.presses
                  << " presses of 0.1 to 5 s, " << t.frames << " frames), " << t.passed
                  << " passed\n";
        return 0;
    }
    // Declared outside the if because the sink below holds a reference to it, so the stream must
    // live until run() has returned. Binary mode keeps '\n' a single byte on each system, so that
    // traces from two machines can be compared byte for byte.
    std::ofstream trace;
    if (!trace_path.empty()) {
        trace.open(trace_path, std::ios::binary);
        if (!trace) {
            std::cerr << "brisamo-monkey: " << trace_path << ": cannot open for writing\n";
            return 2;
        }
        options.trace = [&trace](const std::string& line) { trace << line << '\n'; };
    }
    brisamo::monkey::Result r = brisamo::monkey::run(options);
    // A full disk may show only when the buffer is flushed, and an earlier failed write leaves the
    // stream in its failed state, so this one test catches both. It comes before the report, so an
    // incomplete trace is not followed by a normal result.
    if (trace.is_open() && !trace.flush()) {
        std::cerr << "brisamo-monkey: " << trace_path << ": write failed\n";
        return 2;
    }
    std::cout << "frames " << r.frames_run << ", app restarts " << r.restarts << ", most elements "
              << r.max_elements << "\nrooms entered:";
    // The maps are sorted by name, so two runs that saw the same things print the same text.
    for (const auto& [room, n] : r.rooms_entered) std::cout << " " << room << " " << n;
    std::cout << "\nscreens shown (" << r.screens_shown.size() << "):";
    for (const auto& [screen, n] : r.screens_shown) std::cout << " " << screen << " " << n << ";";
    std::cout << "\nkinds pressed: " << r.kinds_pressed.size()
              << "\nframes with the parental gate showing: " << r.gates_shown
              << ", addresses opened and texts shared: " << r.ways_out
              << " (through a passed gate: " << r.gates_passed
              << "), wrong answers at the gate: " << r.gate_wrong_answers
              << "\nheap in use: " << r.heap_after_warmup << " bytes after warm-up, "
              << r.heap_at_end << " at the end\n";
    if (!r.ok) {
        std::cout << "VIOLATION " << r.violation << "\n";
        return 1;
    }
    std::cout << "no violation\n";
    return 0;
}
