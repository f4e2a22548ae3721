#include "backends/sdl/texture.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <utility>

namespace brisamo::sdl {

Decoded::Decoded(Decoded&& other) noexcept
    : surface(std::exchange(other.surface, nullptr)), error(std::move(other.error)),
      top(other.top), bottom(other.bottom), left(other.left), right(other.right) {}

Decoded& Decoded::operator=(Decoded&& other) noexcept {
    if (this != &other) {
        if (surface) SDL_FreeSurface(surface);
        surface = std::exchange(other.surface, nullptr);
        error = std::move(other.error);
        top = other.top, bottom = other.bottom, left = other.left, right = other.right;
    }
    return *this;
}

Decoded::~Decoded() {
    if (surface) SDL_FreeSurface(surface);
}

namespace {

// The pixel at (x, y) of any surface as RGB.
Rgb pixel(const SDL_Surface* s, int x, int y) {
    const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
    const int bytes = s->format->BytesPerPixel;
    Uint32 value = 0;
    switch (bytes) {
        case 1: value = row[x]; break;
        case 2: value = reinterpret_cast<const Uint16*>(row)[x]; break;
        case 3: {
            const Uint8* p = row + x * 3;
            value = SDL_BYTEORDER == SDL_LIL_ENDIAN ? p[0] | p[1] << 8 | p[2] << 16
                                                    : p[0] << 16 | p[1] << 8 | p[2];
            break;
        }
        default: value = reinterpret_cast<const Uint32*>(row)[x]; break;
    }
    Rgb c;
    SDL_GetRGB(value, s->format, &c.r, &c.g, &c.b);
    return c;
}

// Whether rows of `s` can be converted to RGBA a band at a time exactly as SDL would convert
// the whole: a palette picture or plain colours, without a colour key (which SDL turns into
// transparency only when it converts the whole surface).
bool converts_in_bands(SDL_Surface* s) {
    return s->format->format != SDL_PIXELFORMAT_RGBA32 && !SDL_HasColorKey(s) &&
           !SDL_ISPIXELFORMAT_FOURCC(s->format->format);
}

}  // namespace

Decoded decode_png(std::optional<std::vector<unsigned char>> bytes, std::string error,
                   const std::filesystem::path& path, int frames) {
    Decoded out;
    if (!bytes) {
        out.error = std::move(error);
        return out;
    }
    SDL_Surface* loaded =
        IMG_Load_RW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1);
    if (!loaded) {
        out.error = path.string() + ": cannot be loaded: " + IMG_GetError();
        return out;
    }
    bytes.reset();  // the file's bytes are not needed beside its pixels
    // What cannot be converted a band at a time is converted now, whole.
    if (loaded->format->format != SDL_PIXELFORMAT_RGBA32 && !converts_in_bands(loaded)) {
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        if (!rgba) {
            out.error = path.string() + ": cannot be converted: " + SDL_GetError();
            return out;
        }
        loaded = rgba;
    }
    out.surface = loaded;
    const SDL_Surface* s = out.surface;
    const int frame_w = s->w / std::max(1, frames);
    // The mean colour of `count` pixels from (x0, y0) in steps of (dx, dy).
    auto mean = [&](int x0, int y0, int dx, int dy, int count) {
        unsigned long sum[3] = {0, 0, 0};
        for (int i = 0; i < count; ++i) {
            const Rgb c = pixel(s, x0 + i * dx, y0 + i * dy);
            sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
        }
        auto avg = [&](int k) { return static_cast<std::uint8_t>(sum[k] / std::max(count, 1)); };
        return Rgb{avg(0), avg(1), avg(2)};
    };
    out.top = mean(0, 0, 1, 0, frame_w);
    out.bottom = mean(0, s->h - 1, 1, 0, frame_w);
    out.left = mean(0, 0, 0, 1, s->h);
    out.right = mean(frame_w - 1, 0, 0, 1, s->h);
    return out;
}

SDL_Texture* make_texture(SDL_Renderer* renderer, const Decoded& decoded, int first_row, int rows,
                          const std::filesystem::path& path, std::string& error) {
    SDL_Surface* s = decoded.surface;
    first_row = std::clamp(first_row, 0, s->h);
    rows = std::clamp(rows, 0, s->h - first_row);
    auto fail = [&](const char* what) {
        error = path.string() + ": cannot be made a texture" + what + ": " + SDL_GetError();
        return nullptr;
    };
    if (rows == 0) return fail(" (no rows)");
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, s->w, rows);
    if (!texture) return fail("");
    // The blend mode SDL gives a texture made from the surface converted to RGBA: the
    // surface's own, blended where it has an alpha channel.
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    SDL_GetSurfaceBlendMode(s, &blend);
    SDL_SetTextureBlendMode(texture, blend);
    if (s->format->format == SDL_PIXELFORMAT_RGBA32) {
        const SDL_Rect all{0, 0, s->w, rows};
        if (SDL_UpdateTexture(texture, &all, static_cast<const Uint8*>(s->pixels) + first_row * s->pitch,
                              s->pitch) != 0) {
            SDL_DestroyTexture(texture);
            return fail("");
        }
        return texture;
    }
    // A band of rows at a time through one small buffer, which stays in the cache.
    constexpr int band_bytes = 256 * 1024;
    const int band_rows = std::max(1, band_bytes / (4 * std::max(1, s->w)));
    SDL_Surface* band = SDL_CreateRGBSurfaceWithFormat(0, s->w, std::min(band_rows, rows), 32,
                                                       SDL_PIXELFORMAT_RGBA32);
    if (!band) {
        SDL_DestroyTexture(texture);
        return fail("");
    }
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);  // a copy, whatever the mode
    bool ok = true;
    for (int y = 0; y < rows && ok; y += band_rows) {
        const int n = std::min(band_rows, rows - y);
        SDL_Rect from{0, first_row + y, s->w, n}, to{0, 0, s->w, n};
        const SDL_Rect into{0, y, s->w, n};
        ok = SDL_BlitSurface(s, &from, band, &to) == 0 &&
             SDL_UpdateTexture(texture, &into, band->pixels, band->pitch) == 0;
    }
    SDL_SetSurfaceBlendMode(s, blend);
    SDL_FreeSurface(band);
    if (!ok) {
        SDL_DestroyTexture(texture);
        return fail("");
    }
    return texture;
}

}  // namespace brisamo::sdl
