// The desktop program: parses the development flags (backends/sdl/options.hpp) and runs the
// app on the SDL backend.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "backends/sdl/desktop.hpp"
#include "engine/text/error_line.hpp"

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    std::string error;
    auto options = brisamo::sdl::parse_options(args, error);
    if (!options) {
        brisamo::text::print_error_line("brisamo", error);
        return 1;
    }
    return brisamo::sdl::run_desktop(brisamo::app::definition(), *options);
}
