// brisamo-sim: runs the app on the headless backend from a script (docs/simulator.md).
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/sim/sim.hpp"

#ifndef BRISAMO_MEDIA_DIR
// Used only when the build does not define the macro; being relative, it resolves against the
// working directory.
#define BRISAMO_MEDIA_DIR "media"
#endif

int main(int argc, char** argv) {
    brisamo::sim::Options options;
    options.media_dir = BRISAMO_MEDIA_DIR;
    std::string script_path;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // As the last argument, `--media` has no value, so this test fails and the option ends up
        // reported as unknown, with exit code 2.
        if (arg == "--media" && i + 1 < argc) {
            options.media_dir = argv[++i];
        } else if (arg == "--audio-out" && i + 1 < argc) {
            options.audio_out = argv[++i];
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--help" || arg == "-h") {
            std::cout
                << "usage: brisamo-sim [--media DIR] [--audio-out FILE.wav] [--quiet] SCRIPT|-\n";
            return 0;
        } else if (script_path.empty() && (arg == "-" || arg[0] != '-')) {
            script_path = arg;
        } else {
            // A second script path also lands here, since `script_path` is already set.
            std::cerr << "brisamo-sim: unknown argument `" << arg << "` (see --help)\n";
            return 2;
        }
    }
    if (script_path.empty()) {
        std::cerr << "brisamo-sim: no script given (see --help)\n";
        return 2;
    }
    std::stringstream script;
    if (script_path == "-") {
        script << std::cin.rdbuf();
    } else {
        std::ifstream file(script_path, std::ios::binary);
        if (!file) {
            std::cerr << "brisamo-sim: " << script_path << ": cannot be read\n";
            return 2;
        }
        // An empty file sets failbit on `script`, but `str()` still returns an empty string.
        script << file.rdbuf();
    }
    // The temporary strings behind both `string_view` arguments live until the call returns, so
    // `run_script` must not keep the views.
    return brisamo::sim::run_script(script.str(), script_path == "-" ? "stdin" : script_path,
                                    options, std::cout, std::cerr);
}
