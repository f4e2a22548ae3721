// The web build's entry point: the SDL backend's start-up and front end driven by the browser.
// The browser owns the loop, so instead of the desktop's blocking loop one step runs per
// animation frame (emscripten_set_main_loop): it takes SDL's events and the page's back
// gestures, runs the app's frames on the fixed clock, pumps the audio engine and shows the
// frame when its picture changed. Media come preloaded into /media.
//
// The page (web/) adds what only a page has: the start screen until the first tap where the
// browser needs a gesture before audio, the history entry that stands for the back key, and
// the notices of the first frame and of the app's end. brisamo_state() is a read-only view of
// the app for the page's tests: room, elements, voices, drawn texts, what the services did.
#pragma once

#include "engine/app_definition.hpp"

namespace brisamo::web {

// Starts `app` and hands its steps to the browser. Returns 0, or 1 after one line on the
// console and the page's fault screen.
int run_web(const AppDefinition& app);

}  // namespace brisamo::web
