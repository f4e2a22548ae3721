// The desktop program: parses the development flags (options.hpp) and runs the app.
#include <SDL.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "backends/sdl/backend.hpp"

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    std::string error;
    auto options = brisamo::sdl::parse_options(args, error);
    if (!options) {
        std::fprintf(stderr, "brisamo: %s\n", error.c_str());
        return 1;
    }
    return brisamo::sdl::run_app(*options);
}
