// brisamo-monkey: runs the monkey (tools/monkey/monkey.hpp) and prints what it did.
#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/monkey/monkey.hpp"

// Turns the command line into options, runs the monkey once and prints its counts. The exit status
// carries the outcome: 0 for no violation, 1 for a violation, 2 for an unknown option or a missing
// value.
int main(int argc, char** argv) {
    brisamo::monkey::Options options;
    options.media_dir = BRISAMO_MEDIA_DIR;
    for (int i = 1; i + 1 < argc + 1; ++i) {
        std::string arg = argv[i];
        // Moves i on to the option's value, so the loop's own step lands on the next option: with
        // --seed 7 --frames 100, i goes 1, 2, then 3. Call it once per option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "brisamo-monkey: " << arg << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--seed") options.seed = std::stoull(value());
        else if (arg == "--frames") options.frames = std::stol(value());
        else if (arg == "--media") options.media_dir = value();
        else {
            std::cerr << "usage: brisamo-monkey [--seed N] [--frames N] [--media DIR]\n";
            return 2;
        }
    }
    brisamo::monkey::Result r = brisamo::monkey::run(options);
    std::cout << "frames " << r.frames_run << ", app restarts " << r.restarts << ", most elements "
              << r.max_elements << "\nrooms entered:";
    for (const auto& [room, n] : r.rooms_entered) std::cout << " " << room << " " << n;
    std::cout << "\nkinds pressed: " << r.kinds_pressed.size() << "\nheap in use: "
              << r.heap_after_warmup << " bytes after warm-up, " << r.heap_at_end << " at the end\n";
    if (!r.ok) {
        std::cout << "VIOLATION " << r.violation << "\n";
        return 1;
    }
    std::cout << "no violation\n";
    return 0;
}
