// Decoding the room's art and making it textures. A palette image stays 8-bit until it becomes a
// texture: its pixels are expanded to RGBA through the palette's 256 entries a strip of rows at
// a time, each strip handed to the texture as it is made, so that a large backdrop never exists
// as a whole RGBA picture beside its texture (the peak of a screen change) and the expansion
// runs in a buffer that stays in the cache. Decoding touches no renderer state, so several
// images decode at once on worker threads; making the texture is the render thread's. The
// workers also tell whether every pixel is opaque: such a texture is drawn without blending.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/draw.hpp"
#include "engine/media/integrity.hpp"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace brisamo::sdl {

// An image as decoded, with the mean colours of its first frame's edges and their opacity.
struct Decoded {
    SDL_Surface* surface = nullptr;  // 8-bit palette or RGBA32; null on failure (then `error`)
    bool indexed = false;            // 8-bit: `palette` gives each index's RGBA32 pixel
    std::array<std::uint32_t, 256> palette{};
    std::string error;
    Rgb top, bottom, left, right;
    // The one opacity of every pixel on the first frame's edges, where it is translucent (a
    // veil over the room, such as a dialog's dimmed screen); 0 otherwise.
    std::uint8_t veil = 0;
    // Every pixel fully opaque (no index it uses has alpha below 255): the texture is drawn
    // without blending, which gives the same pixels for less work.
    bool opaque = false;

    Decoded() = default;
    Decoded(Decoded&& other) noexcept;
    Decoded& operator=(Decoded&& other) noexcept;
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;
    ~Decoded();
    int width() const;
    int height() const;
};

// Reads `path` safely (its size checked before the decoder sees it), checks the bytes read
// against the install's checksums (`listing`; a file of its own, a test's, has none: nullptr),
// so that a file replaced since start-up is refused instead of shown, and decodes them;
// `frames` is how many frames stand side by side in it, for the edge colours. The media
// pipeline's form (8-bit palette or RGBA, not interlaced) goes through the app's own reader
// (engine/media/png_decode.hpp), any other PNG through SDL_image.
Decoded decode_art(const std::filesystem::path& path, int frames, const media::Listing* listing);
// The same for bytes already read and checked, when they are in the pipeline's form (the app's
// own reader): nullopt for any other form.
std::optional<Decoded> decode_own_form(std::span<const unsigned char> file,
                                       const std::filesystem::path& path, int frames);
// The same for a surface the loader made (taken over; `name` names it in an error).
Decoded decoded_from(SDL_Surface* loaded, const std::string& name, int frames);

// Runs `jobs` on up to `workers` threads, never more than `workers` results ahead of `use`,
// which the calling thread runs on each result in the jobs' order as soon as it is ready; the
// result goes when `use` returns. So a screen's images decode side by side while the first of
// them become textures, and no more than a few exist decoded at once.
void decode_in_order(const std::vector<std::function<Decoded()>>& jobs, int workers,
                     const std::function<void(std::size_t, Decoded&&)>& use);

// Rows [first_row, first_row + rows) of `decoded` as RGBA32 pixels, `rows * width()` of them.
void expand_rows(const Decoded& decoded, int first_row, int rows, std::uint32_t* out);

// Rows [first_row, first_row + rows) of `decoded` as a static RGBA32 texture, alpha-blended
// unless `decoded` is opaque; null, and `error` says why, when the renderer cannot make it.
SDL_Texture* make_texture(SDL_Renderer* renderer, const Decoded& decoded, int first_row, int rows,
                          std::string& error);

}  // namespace brisamo::sdl
