// The desktop app on SDL: start-up (media, window, renderer, audio device), the frame loop and
// shutdown. The loop runs the scene's logic 60 times a second on a fixed clock, feeds it the
// input gathered since the previous step, pumps the audio engine, and renders a frame only when
// its draw list differs from the one on screen; between steps it sleeps.
#pragma once

#include "backends/sdl/options.hpp"

namespace brisamo::sdl {

// Runs the app until it ends, the window closes or `options.frames` have run. Returns the exit
// code: 0, or 1 after one line on stderr naming what could not be loaded or made.
int run_app(const Options& options);

}  // namespace brisamo::sdl
