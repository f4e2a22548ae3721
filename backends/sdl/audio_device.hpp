// The audio device that plays the engine: the default output at 48 kHz, stereo float, buffers of
// at most 1024 frames, the engine's mixer called from SDL's audio callback. Shared by the
// desktop and the web build.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "engine/audio/engine.hpp"

namespace brisamo::sdl {

inline constexpr int audio_buffer_frames = 1024;

// Opens the device for `engine` (which must outlive it), paused; 0 when there is none.
SDL_AudioDeviceID open_audio_device(audio::Engine& engine);

// How many buffers the open device has asked for so far (any thread; the app opens one device
// at a time). A device that stops asking while it is open (a sound server that went away and
// is not yet reported gone, one that has just come back and does not play yet) is seen by
// DeviceWatch (timing.hpp), so that the song's place is kept meanwhile.
std::uint64_t audio_callbacks();

}  // namespace brisamo::sdl
