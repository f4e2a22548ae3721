// Art into textures, for the renderer and the text painter, in two steps: a PNG's checked bytes
// are decoded into pixels on any thread (several images of a new screen at once), then made a
// texture on the renderer's thread, each as soon as its pixels are there.
//
// A texture holds its pixels as RGBA, as SDL makes one from a decoded PNG (with its blend mode:
// blended where the picture has an alpha channel, copied where it has none). A palette picture
// without transparency, as most of the art is, stays in its palette while it waits and is
// converted a band of rows at a time straight into its texture, so no second full-size copy of
// it is ever made: less memory, and fewer fresh pages to fault in. A texture may also hold only
// some rows of the picture (the margins' continuations, of which a display shows a part).
#pragma once

#include <SDL.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/draw.hpp"

namespace brisamo::sdl {

// A picture's pixels, with the mean colours of its first frame's edges.
struct Decoded {
    SDL_Surface* surface = nullptr;  // null on failure
    std::string error;               // then one line naming the file
    Rgb top, bottom, left, right;

    Decoded() = default;
    Decoded(Decoded&& other) noexcept;
    Decoded& operator=(Decoded&& other) noexcept;
    ~Decoded();
};

// Decodes a PNG file's bytes (read and checked by the caller: `bytes` is nothing when that
// failed, and `error` says why) whose width holds `frames` frames side by side. Any thread.
Decoded decode_png(std::optional<std::vector<unsigned char>> bytes, std::string error,
                   const std::filesystem::path& path, int frames);

// A texture of rows [first_row, first_row + rows) of `decoded`'s pixels; null, and `error`
// names `path`, when it cannot be made. The renderer's thread.
SDL_Texture* make_texture(SDL_Renderer* renderer, const Decoded& decoded, int first_row, int rows,
                          const std::filesystem::path& path, std::string& error);

}  // namespace brisamo::sdl
