// Start-up of the app on SDL, one sequence for the desktop and the web build: SDL's hints and
// subsystems, what the first frame needs of the media (the image, margin and sound manifests,
// the recordings listed without their files, the app's kinds and rooms against the images, the
// app's own media check, the install's checksums.txt), the window and its renderer, the font,
// the renderer of draw lists and the audio device. A fault is one line naming what is wrong; no
// audio device is no fault (the app runs silently and says so in the log).
//
// The art and the recordings are checked after start-up, each file before it is used
// (Started::media, media_later.hpp): the web build as its files arrive, the desktop what its
// first frame draws before that frame and the rest right after it. The desktop reads the media
// on a second thread while it makes the window and the renderer, the two slowest steps, and
// there decodes the first room's art too when it knows the art scale ahead (StartPlan); the web
// build has no threads and does one after the other.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "backends/sdl/media_later.hpp"
#include "backends/sdl/renderer.hpp"
#include "backends/sdl/text.hpp"
#include "engine/app_definition.hpp"
#include "engine/audio/engine.hpp"
#include "engine/media/images.hpp"

namespace brisamo::sdl {

struct StartPlan {
    std::filesystem::path media_dir;
    int window_x = SDL_WINDOWPOS_CENTERED, window_y = SDL_WINDOWPOS_CENTERED;
    int window_w = 0, window_h = 0;  // points
    std::uint32_t renderer_flags = 0;
    bool load_beside_window = false;  // the media on a second thread (needs threads)
    // The art scale the first frame will draw at, as far as it is known before the window is
    // there, and whether its margins will show continuations: then the first room's art is
    // decoded beside the window too. 0: not known (nothing decoded ahead).
    int first_art_scale = 0;
    bool first_art_margins = false;
};

// What start-up made. Released in reverse order, the audio device (whose callback renders the
// engine) before anything it uses; the engine itself must outlive this.
struct Started {
    bool video = false, image = false, audio_subsystem = false;
    std::optional<media::ImageSet> images;
    std::optional<media::Margins> margins;  // the art's continuations above and below the room
    std::optional<MediaLater> media;        // the art and recordings not checked yet
    FirstArt first_art;  // the first room's art decoded ahead, until the renderer takes it
    SDL_Window* window = nullptr;
    SDL_Renderer* sdl_renderer = nullptr;
    std::unique_ptr<TextPainter> text;
    std::unique_ptr<Renderer> renderer;
    SDL_AudioDeviceID audio = 0;  // 0 while there is none

    Started() = default;
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    ~Started();
};

// The hints, SDL's video and events and PNG loading. Returns one line on a fault.
std::string start_sdl(Started& out);

// The rest of start-up, after start_sdl(): media, window, renderer, font, audio device (opened
// paused). Returns one line on a fault.
std::string start_app(const AppDefinition& app, const StartPlan& plan, audio::Engine& engine,
                      Started& out);

}  // namespace brisamo::sdl
