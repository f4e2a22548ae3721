// The desktop program on SDL: start-up (start.hpp), the blocking frame loop and shutdown. The
// loop runs the app's frames 60 times a second on a fixed clock through the SDL front end
// (front_end.hpp), which draws a frame only when its pixels differ from those on screen;
// between frames it sleeps. It adds what only the desktop has: the development flags
// (options.hpp), an audio output lost and found again, and a phone's background.
#pragma once

#include "backends/sdl/options.hpp"
#include "engine/app_definition.hpp"

namespace brisamo::sdl {

// Runs `app` until it ends, the window closes or `options.frames` have run. Returns the exit
// code: 0, or 1 after one line on stderr naming what could not be loaded or made.
int run_desktop(const AppDefinition& app, const Options& options);

}  // namespace brisamo::sdl
