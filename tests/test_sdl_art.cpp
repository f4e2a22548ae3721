// The art as the renderer decodes it: palette images expanded through their own 256 entries give
// exactly the pixels SDL's conversion gives, for every image of the install, and the decodes of
// a screen run ahead of their use by no more than the workers allow, each used in order.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "backends/sdl/art_decode.hpp"

namespace brisamo::sdl {
namespace {

namespace fs = std::filesystem;

// `decoded`'s pixels against SDL's own conversion of `surface` to RGBA32: the rows that differ.
int rows_unlike_sdls(const Decoded& decoded, SDL_Surface* surface) {
    SDL_Surface* sdl = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    EXPECT_NE(sdl, nullptr);
    if (!sdl) return -1;
    EXPECT_EQ(decoded.width(), sdl->w);
    EXPECT_EQ(decoded.height(), sdl->h);
    // Expanded in two parts, as a texture of some of the rows is made.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(sdl->w) * sdl->h);
    const int half = sdl->h / 2;
    expand_rows(decoded, 0, half, pixels.data());
    expand_rows(decoded, half, sdl->h - half, pixels.data() + static_cast<std::size_t>(sdl->w) * half);
    int differing = 0;
    for (int y = 0; y < sdl->h; ++y)
        differing += std::memcmp(pixels.data() + static_cast<std::size_t>(y) * sdl->w,
                                 static_cast<const std::uint8_t*>(sdl->pixels) + y * sdl->pitch,
                                 static_cast<std::size_t>(sdl->w) * 4) != 0;
    SDL_FreeSurface(sdl);
    return differing;
}

TEST(SdlArtDecode, EveryImageExpandsToTheSamePixelsAsSdlsConversion) {
    int indexed = 0, checked = 0;
    for (const char* folder : {"img/2x", "img/2x/margin", "img/3x", "img/3x/margin"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(BRISAMO_MEDIA_DIR) / folder)) {
            if (entry.path().extension() != ".png") continue;
            SCOPED_TRACE(entry.path().string());
            Decoded ours = decode_art(entry.path(), 1, nullptr);
            ASSERT_NE(ours.surface, nullptr) << ours.error;
            SDL_Surface* loaded = IMG_Load(entry.path().c_str());
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(rows_unlike_sdls(ours, loaded), 0);
            SDL_FreeSurface(loaded);
            indexed += ours.indexed;
            ++checked;
        }
    }
    // Both forms the loader gives are among them: palette images, and RGBA where a palette
    // has partly transparent entries.
    EXPECT_GT(checked, 100);
    EXPECT_GT(indexed, 50);
    EXPECT_LT(indexed, checked);
}

// Palettes the install does not have: a colour key, partly transparent entries, one whose
// entries all carry alpha 0 (no alpha at all), and pixels past the palette's end.
TEST(SdlArtDecode, PaletteFormsExpandAsSdlConvertsThem) {
    struct Case {
        const char* what;
        int key;          // -1: none
        Uint8 alpha[4];
        int colours;
    };
    const Case cases[] = {
        {"opaque", -1, {255, 255, 255, 255}, 4},
        {"colour key", 2, {255, 255, 255, 255}, 4},
        {"partly transparent", -1, {255, 128, 0, 255}, 4},
        {"no alpha", -1, {0, 0, 0, 0}, 4},
        {"key and no alpha", 1, {0, 0, 0, 0}, 4},
        {"indices past the end", -1, {255, 255, 255, 255}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 5, 3, 8, SDL_PIXELFORMAT_INDEX8);
        ASSERT_NE(s, nullptr);
        SDL_Color colours[4] = {{200, 10, 20, c.alpha[0]}, {30, 40, 50, c.alpha[1]},
                                {60, 70, 80, c.alpha[2]}, {90, 100, 110, c.alpha[3]}};
        SDL_SetPaletteColors(s->format->palette, colours, 0, 4);
        s->format->palette->ncolors = c.colours;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x)
                static_cast<Uint8*>(s->pixels)[y * s->pitch + x] = static_cast<Uint8>((x + y) % 4);
        if (c.key >= 0) SDL_SetColorKey(s, SDL_TRUE, static_cast<Uint32>(c.key));
        // SDL's conversion first, from a copy: decoded_from takes the surface over.
        SDL_Surface* copy = SDL_DuplicateSurface(s);
        ASSERT_NE(copy, nullptr);
        Decoded ours = decoded_from(s, c.what, 1);
        ASSERT_TRUE(ours.indexed);
        EXPECT_EQ(rows_unlike_sdls(ours, copy), 0);
        SDL_FreeSurface(copy);
    }
}

TEST(SdlArtDecode, DecodesRunAheadOfTheirUseByNoMoreThanTheWorkers) {
    for (int workers : {1, 3}) {
        SCOPED_TRACE(workers);
        constexpr std::size_t count = 12;
        std::atomic<int> started{0};
        std::atomic<int> used{0};
        std::atomic<int> most_ahead{0};
        std::vector<std::function<Decoded()>> jobs;
        for (std::size_t i = 0; i < count; ++i)
            jobs.push_back([&, i] {
                int ahead = ++started - used.load();
                most_ahead = std::max(most_ahead.load(), ahead);
                // The first job is the slowest: the others must wait for it to be used.
                std::this_thread::sleep_for(std::chrono::milliseconds(i == 0 ? 30 : 1));
                Decoded d;
                d.error = std::to_string(i);
                return d;
            });
        std::vector<std::string> order;
        decode_in_order(jobs, workers, [&](std::size_t i, Decoded&& d) {
            EXPECT_EQ(d.error, std::to_string(i));
            order.push_back(d.error);
            ++used;
        });
        EXPECT_EQ(order.size(), count);
        EXPECT_LE(most_ahead.load(), workers);
        EXPECT_EQ(started.load(), static_cast<int>(count));
    }
}

}  // namespace
}  // namespace brisamo::sdl
