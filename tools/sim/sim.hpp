// The simulator: runs the real app on the headless backend from a script and prints a trace,
// one JSON object per line. docs/simulator.md describes the script language and the trace.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

namespace brisamo::sim {

struct Options {
    std::filesystem::path media_dir;
    std::filesystem::path audio_out;  // empty: no WAV is written
    bool quiet = false;               // print only what the script asks for, and errors
};

// Runs `script`. Trace lines go to `out`. A malformed line, an unknown kind or room, or media
// that cannot be loaded end the run with one line on `err` naming the script line, and the
// result 2; otherwise the result is 0.
int run_script(std::string_view script, std::string_view script_name, const Options& options,
               std::ostream& out, std::ostream& err);

}  // namespace brisamo::sim
