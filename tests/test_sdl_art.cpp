// The art as the renderer decodes it: the app's own PNG reader gives exactly the pixels SDL_image
// gives, for every image of the install and for every row filter; palette images expanded
// through their own 256 entries give exactly the pixels SDL's conversion gives; and the decodes
// of a screen run ahead of their use by no more than the workers allow, each used in order.
// An image is taken for opaque (drawn without blending) exactly when every pixel SDL's
// conversion gives has alpha 255.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <thread>
#include <vector>

#include "backends/sdl/art_decode.hpp"
#include "engine/media/checksum.hpp"
#include "engine/media/png_decode.hpp"

namespace brisamo::sdl {
namespace {

namespace fs = std::filesystem;

// `decoded`'s pixels against SDL's own conversion of `surface` to RGBA32: the rows that differ.
// Its `opaque` must say whether every pixel of the conversion is.
int rows_unlike_sdls(const Decoded& decoded, SDL_Surface* surface) {
    SDL_Surface* sdl = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    EXPECT_NE(sdl, nullptr);
    if (!sdl) return -1;
    EXPECT_EQ(decoded.width(), sdl->w);
    EXPECT_EQ(decoded.height(), sdl->h);
    bool opaque = true;
    for (int y = 0; y < sdl->h; ++y)
        for (int x = 0; x < sdl->w; ++x)
            opaque = opaque && static_cast<const std::uint8_t*>(
                                   sdl->pixels)[y * sdl->pitch + 4 * x + 3] == 255;
    EXPECT_EQ(decoded.opaque, opaque);
    // Expanded in two parts, as a texture of some of the rows is made.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(sdl->w) * sdl->h);
    const int half = sdl->h / 2;
    expand_rows(decoded, 0, half, pixels.data());
    expand_rows(decoded, half, sdl->h - half,
                pixels.data() + static_cast<std::size_t>(sdl->w) * half);
    int differing = 0;
    for (int y = 0; y < sdl->h; ++y)
        differing += std::memcmp(pixels.data() + static_cast<std::size_t>(y) * sdl->w,
                                 static_cast<const std::uint8_t*>(sdl->pixels) + y * sdl->pitch,
                                 static_cast<std::size_t>(sdl->w) * 4) != 0;
    SDL_FreeSurface(sdl);
    return differing;
}

// `file` decoded by decode_art against SDL_image's own loading of it: both must give the same
// pixels. Returns whether the app's own reader decoded it.
bool decodes_as_sdl_image_does(const fs::path& file) {
    SCOPED_TRACE(file.string());
    Decoded ours = decode_art(file, 1, nullptr);
    EXPECT_NE(ours.surface, nullptr) << ours.error;
    SDL_Surface* loaded = IMG_Load(file.c_str());
    EXPECT_NE(loaded, nullptr) << IMG_GetError();
    if (ours.surface && loaded) {
        EXPECT_EQ(rows_unlike_sdls(ours, loaded), 0);
    }
    if (loaded) SDL_FreeSurface(loaded);
    media::PngSize size;
    std::string error;
    const auto bytes = media::read_png(file, size, error);
    return bytes && media::png_form(*bytes).has_value();
}

// Every PNG of the install, the art at every scale, the margins and the font's atlases (RGBA,
// with row filters), through the app's own reader where it takes them and SDL_image where not.
TEST(SdlArtDecode, EveryImageDecodesToTheSamePixelsAsSdlImageGives) {
    int checked = 0;
    std::vector<std::string> not_own;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(BRISAMO_MEDIA_DIR))) {
        if (entry.path().extension() != ".png") continue;
        if (!decodes_as_sdl_image_does(entry.path()))
            not_own.push_back(entry.path().lexically_relative(BRISAMO_MEDIA_DIR).generic_string());
        ++checked;
    }
    EXPECT_GT(checked, 440);
    // All but one continuation, which pngquant wrote with a 4-bit palette at 1x and 2x, are the
    // pipeline's form.
    std::sort(not_own.begin(), not_own.end());
    EXPECT_EQ(not_own, (std::vector<std::string>{"img/1x/margin/obdoa-above.png",
                                                 "img/2x/margin/obdoa-above.png"}));
}

// A small PNG written here: `rows` of 8-bit pixels (1 or 4 bytes each), each row's filter from
// `filters` in turn, the IDAT data in `idat_parts` chunks.
struct Fixture {
    int width = 7, height = 5;
    bool indexed = true;
    std::vector<int> filters = {0};
    int idat_parts = 1;
    int colours = 6;      // palette entries
    int transparent = 0;  // tRNS entries
    int depth = 8;        // bit depth written in the header
    int interlace = 0;
    int alpha = -1;       // RGBA: every pixel's alpha (-1: varied)
    int last_alpha = -1;  // RGBA: the last pixel's alpha, where it is another
};

std::uint32_t be(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void chunk(std::vector<unsigned char>& out, const char* type, std::span<const unsigned char> data) {
    auto put32 = [&](std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
    };
    put32(static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(media::crc32(std::span(out).subspan(start)));
}

std::vector<unsigned char> write_png(const Fixture& f) {
    const int bpp = f.indexed ? 1 : 4;
    const std::size_t row = static_cast<std::size_t>(f.width) * bpp;
    std::vector<unsigned char> pixels(row * f.height), filtered;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(f.indexed ? (i * 7 + i / row) % f.colours
                                                         : (i * 37 + (i / row) * 11) % 251);
    if (!f.indexed && f.alpha >= 0)
        for (std::size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = static_cast<unsigned char>(f.alpha);
    if (!f.indexed && f.last_alpha >= 0) pixels.back() = static_cast<unsigned char>(f.last_alpha);
    for (int y = 0; y < f.height; ++y) {
        const int filter = f.filters[static_cast<std::size_t>(y) % f.filters.size()];
        filtered.push_back(static_cast<unsigned char>(filter));
        const unsigned char* p = pixels.data() + y * row;
        const unsigned char* up = y > 0 ? p - row : nullptr;
        for (std::size_t i = 0; i < row; ++i) {
            const int a = i >= static_cast<std::size_t>(bpp) ? p[i - bpp] : 0, b = up ? up[i] : 0,
                      c = up && i >= static_cast<std::size_t>(bpp) ? up[i - bpp] : 0;
            const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            const int predicted[] = {0, a, b, (a + b) / 2,
                                     pa <= pb && pa <= pc ? a : (pb <= pc ? b : c)};
            filtered.push_back(
                static_cast<unsigned char>(p[i] - (filter < 5 ? predicted[filter] : 0)));
        }
    }
    libdeflate_compressor* z = libdeflate_alloc_compressor(6);
    std::vector<unsigned char> packed(libdeflate_zlib_compress_bound(z, filtered.size()));
    packed.resize(libdeflate_zlib_compress(z, filtered.data(), filtered.size(), packed.data(),
                                           packed.size()));
    libdeflate_free_compressor(z);

    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    unsigned char ihdr[13] = {};
    for (int k = 0; k < 4; ++k) {
        ihdr[k] = static_cast<unsigned char>(f.width >> (24 - 8 * k));
        ihdr[4 + k] = static_cast<unsigned char>(f.height >> (24 - 8 * k));
    }
    ihdr[8] = static_cast<unsigned char>(f.depth);
    ihdr[9] = f.indexed ? 3 : 6;
    ihdr[12] = static_cast<unsigned char>(f.interlace);
    chunk(out, "IHDR", ihdr);
    if (f.indexed) {
        std::vector<unsigned char> plte, trns;
        for (int i = 0; i < f.colours; ++i)
            for (int k = 0; k < 3; ++k) plte.push_back(static_cast<unsigned char>(40 * i + 70 * k));
        for (int i = 0; i < f.transparent; ++i) trns.push_back(static_cast<unsigned char>(60 * i));
        chunk(out, "PLTE", plte);
        if (!trns.empty()) chunk(out, "tRNS", trns);
    }
    const std::size_t part = packed.size() / static_cast<std::size_t>(f.idat_parts) + 1;
    for (std::size_t at = 0; at < packed.size(); at += part)
        chunk(out, "IDAT", std::span(packed).subspan(at, std::min(part, packed.size() - at)));
    chunk(out, "IEND", {});
    return out;
}

fs::path written(const std::vector<unsigned char>& bytes, const std::string& name) {
    const fs::path file = fs::temp_directory_path() / ("brisamo-png-" + name + ".png");
    FILE* out = std::fopen(file.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    if (out) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    return file;
}

// Every row filter, alone and mixed, in both forms, with the IDAT data in one chunk and in
// several, and palettes with tRNS alpha shorter than the palette: the same pixels as SDL_image,
// and opaque where they are (RGBA opaque but for its last pixel is not).
TEST(SdlArtDecode, OwnReaderUndoesEveryFilterAsSdlImageDoes) {
    const Fixture cases[] = {
        {.filters = {0}},
        {.filters = {1}},
        {.filters = {2}},
        {.filters = {3}},
        {.filters = {4}},
        {.filters = {0, 1, 2, 3, 4}, .idat_parts = 3, .transparent = 4},
        {.width = 1, .height = 9, .filters = {4, 3}, .transparent = 1},
        {.indexed = false, .filters = {1}},
        {.indexed = false, .filters = {3}},
        {.indexed = false, .filters = {4, 2, 3, 0, 1}, .idat_parts = 4},
        {.width = 1, .height = 1, .indexed = false, .filters = {4}},
        {.indexed = false, .filters = {2}, .alpha = 255},
        {.indexed = false, .filters = {2}, .alpha = 255, .last_alpha = 254},
    };
    int n = 0;
    for (const Fixture& f : cases) {
        const fs::path file = written(write_png(f), std::to_string(n++));
        EXPECT_TRUE(decodes_as_sdl_image_does(file));
        fs::remove(file);
    }
}

// What the reader leaves to SDL_image (other depths, interlacing), and what it refuses with a
// line saying why: inflated data that does not fill the rows, an unknown row filter, a chunk's
// bad checksum, IDAT chunks with another chunk between them.
TEST(SdlArtDecode, OwnReaderLeavesOtherFormsAndRefusesDamagedOnes) {
    EXPECT_FALSE(media::png_form(write_png({.depth = 4})));
    EXPECT_FALSE(media::png_form(write_png({.interlace = 1})));
    ASSERT_TRUE(media::png_form(write_png({})));

    auto decoded = [](const std::vector<unsigned char>& file) {
        const auto form = media::png_form(file);
        std::vector<unsigned char> pixels(7 * 5 * 4);
        media::PngPalette palette;
        std::string error;
        if (!form) return std::string("not the reader's form");
        return media::decode_png(file, *form, pixels.data(), 28, palette, error)
                   ? std::string("decoded")
                   : error;
    };
    EXPECT_EQ(decoded(write_png({})), "decoded");
    EXPECT_EQ(decoded(write_png({.indexed = false, .idat_parts = 2})), "decoded");
    // A header one row taller than the data.
    std::vector<unsigned char> taller = write_png({});
    taller[23] = 6;
    const std::size_t ihdr_crc = 8 + 8 + 13;
    const std::uint32_t crc = media::crc32(std::span(taller).subspan(12, 17));
    for (int k = 0; k < 4; ++k)
        taller[ihdr_crc + k] = static_cast<unsigned char>(crc >> (24 - 8 * k));
    EXPECT_EQ(decoded(taller), "damaged image data");
    EXPECT_EQ(decoded(write_png({.filters = {5}})), "damaged image data (row filter 5)");
    std::vector<unsigned char> bad = write_png({});
    bad[bad.size() - 12 - 5] ^= 1;  // the last IDAT chunk's checksum
    EXPECT_EQ(decoded(bad), "damaged (bad checksum in a IDAT chunk)");
    // A tEXt chunk moved between two IDAT chunks.
    std::vector<unsigned char> apart = write_png({.idat_parts = 2});
    std::vector<unsigned char> text;
    chunk(text, "tEXt", std::vector<unsigned char>{'a', 0, 'b'});
    std::size_t at = 8;
    while (std::string(apart.begin() + at + 4, apart.begin() + at + 8) != "IDAT")
        at += 12 + be(apart.data() + at);
    at += 12 + be(apart.data() + at);
    apart.insert(apart.begin() + static_cast<std::ptrdiff_t>(at), text.begin(), text.end());
    EXPECT_EQ(decoded(apart), "damaged (IDAT chunks apart)");
}

// Palettes the install does not have: a colour key, partly transparent entries, one whose
// entries all carry alpha 0 (no alpha at all), and pixels past the palette's end; each opaque
// or not as its pixels are (rows_unlike_sdls), a translucent entry that no pixel uses aside.
TEST(SdlArtDecode, PaletteFormsExpandAsSdlConvertsThem) {
    struct Case {
        const char* what;
        int key;  // -1: none
        Uint8 alpha[4];
        int colours;
        int used = 4;  // the pixels use indices 0 to used - 1
    };
    const Case cases[] = {
        {"opaque", -1, {255, 255, 255, 255}, 4},
        {"colour key", 2, {255, 255, 255, 255}, 4},
        {"partly transparent", -1, {255, 128, 0, 255}, 4},
        {"one entry nearly opaque", -1, {255, 255, 254, 255}, 4},
        {"a translucent entry unused", -1, {255, 255, 255, 128}, 4, 3},
        {"no alpha", -1, {0, 0, 0, 0}, 4},
        {"key and no alpha", 1, {0, 0, 0, 0}, 4},
        {"indices past the end", -1, {255, 255, 255, 255}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 5, 3, 8, SDL_PIXELFORMAT_INDEX8);
        ASSERT_NE(s, nullptr);
        SDL_Color colours[4] = {{200, 10, 20, c.alpha[0]},
                                {30, 40, 50, c.alpha[1]},
                                {60, 70, 80, c.alpha[2]},
                                {90, 100, 110, c.alpha[3]}};
        SDL_SetPaletteColors(s->format->palette, colours, 0, 4);
        s->format->palette->ncolors = c.colours;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x)
                static_cast<Uint8*>(s->pixels)[y * s->pitch + x] =
                    static_cast<Uint8>((x + y) % c.used);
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

// Out of memory while a result is used (making its texture) is that image's fault, told as one
// line by the frame loop: the exception reaches the caller, the workers stop taking jobs and are
// joined, and the process goes on (a worker destroyed unjoined would abort it).
TEST(SdlArtDecode, AUseThatThrowsStopsTheWorkersAndReachesTheCaller) {
    for (int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        std::atomic<int> started{0};
        std::vector<std::function<Decoded()>> jobs(12, [&] {
            ++started;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return Decoded{};
        });
        int used = 0;
        EXPECT_THROW(decode_in_order(jobs, workers,
                                     [&](std::size_t i, Decoded&&) {
                                         ++used;
                                         if (i == 2) throw std::bad_alloc();
                                     }),
                     std::bad_alloc);
        EXPECT_EQ(used, 3);
        // No job starts after the fault beyond those the workers had already taken.
        EXPECT_LE(started.load(), 3 + workers);
    }
}

}  // namespace
}  // namespace brisamo::sdl
