// The audio device that plays the engine: the default output at 48 kHz, stereo float, buffers of
// at most 1024 frames, the engine's mixer called from SDL's audio callback. Shared by the
// desktop and the web build.
#pragma once

#include <SDL.h>

#include "engine/audio/engine.hpp"

namespace brisamo::sdl {

inline constexpr int audio_buffer_frames = 1024;

// Opens the device for `engine` (which must outlive it), paused; 0 when there is none.
SDL_AudioDeviceID open_audio_device(audio::Engine& engine);

}  // namespace brisamo::sdl
